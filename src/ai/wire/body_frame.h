#pragma once
// What every request body carries, whichever caller builds it (correction,
// the assistant test, the agent): the model, the sampling temperature and
// the output-token ceiling. The wire format decides where each one goes and
// what the model family makes of it. And a picture sent inline with a turn.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::ai::wire {

struct BodyFrame {
  std::string_view model;
  double temperature = 0;
  std::uint32_t output_tokens = 0;
};

struct InlineImage {
  std::string media_type;  // "image/jpeg", ...
  std::string_view data;   // the base64 text, a view into the caller's
};

// "data:<media type>;base64,<data>".
inline std::string data_url(const InlineImage& image) {
  return "data:" + image.media_type + ";base64," + std::string(image.data);
}

}  // namespace orvane::ai::wire
