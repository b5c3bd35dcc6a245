#pragma once
// Server-sent events framed out of a growing byte buffer: only complete
// event blocks are cut out and decoded, so a chunk that ends inside an event
// or inside a UTF-8 character costs nothing until the rest arrives. Pure.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::chat {

struct SseEvent {
  std::string data;                  // the event's "data:" values joined with "\n"
  std::optional<std::string> event;  // its last "event:" value (unused by the readers)
  bool operator==(const SseEvent&) const = default;
};

// Bytes received and not yet framed, owned by one stream read.
class SseBuffer {
 public:
  // Appends `chunk` and returns the events it completed, in stream order. A
  // block that is not UTF-8 fails the call (it is dropped from the buffer,
  // and the events framed before it in this call are not returned).
  Result<std::vector<SseEvent>> split_sse_events(std::string_view chunk);

  std::size_t pending_bytes() const { return bytes_.size() - start_; }

 private:
  std::string bytes_;
  std::size_t start_ = 0;  // bytes before it are framed already
};

}  // namespace orvane::chat
