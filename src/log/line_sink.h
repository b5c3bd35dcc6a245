#pragma once
#include <string_view>

namespace orvane::log {

// Where finished lines go. Called from one thread at a time.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void write_line(std::string_view line) = 0;
};

}  // namespace orvane::log
