#include "platform/growing_texts.h"

#include <algorithm>
#include <cstring>

namespace orvane::platform {

namespace growing_texts {

std::string held_key(const PageEvent& event) { return event.name + '\n' + event.grows; }

// How many bytes `a` and `b` share from their start, ending on a character's first byte.
// Whole blocks go through memcmp, the block that differs byte by byte: a
// byte loop over a long answer's text every frame took a third of the time
// the app spent handing a paced answer to its page.
std::size_t shared_start(std::string_view a, std::string_view b) {
  constexpr std::size_t kBlock = 4096;
  const std::size_t most = std::min(a.size(), b.size());
  std::size_t shared = 0;
  while (shared + kBlock <= most && std::memcmp(a.data() + shared, b.data() + shared, kBlock) == 0) shared += kBlock;
  while (shared < most && a[shared] == b[shared]) ++shared;
  while (shared > 0 && shared < b.size() && (static_cast<unsigned char>(b[shared]) & 0xC0) == 0x80) --shared;
  return shared;
}

}  // namespace growing_texts

std::int64_t page_text_length(std::string_view utf8) {
  std::int64_t units = 0;
  for (const unsigned char byte : utf8) {
    if ((byte & 0xC0) != 0x80) ++units;  // a character's first byte
    if (byte >= 0xF0) ++units;           // beyond the first plane: a surrogate pair
  }
  return units;
}

PageEventWire GrowingTexts::wire_form(std::string_view window_label, const PageEvent& event, std::string payload_json) {
  if (event.grows.empty()) return {std::move(payload_json), {}, -1};
  auto window = held_.find(window_label);
  if (window == held_.end()) window = held_.emplace(std::string(window_label), std::map<std::string, Held>{}).first;
  Held& held = window->second[growing_texts::held_key(event)];
  const std::size_t shared = growing_texts::shared_start(held.text, payload_json);
  if (shared == 0) {
    held = {payload_json, page_text_length(payload_json)};
    return {std::move(payload_json), event.grows, -1};
  }
  const std::int64_t kept = held.page_length - page_text_length(std::string_view(held.text).substr(shared));
  std::string piece = payload_json.substr(shared);
  held.page_length = kept + page_text_length(piece);
  held.text = std::move(payload_json);
  return {std::move(piece), event.grows, kept};
}

void GrowingTexts::forget(std::string_view window_label, const PageEvent& event) {
  if (auto window = held_.find(window_label); window != held_.end()) window->second.erase(growing_texts::held_key(event));
}

void GrowingTexts::forget(std::string_view window_label) {
  if (auto window = held_.find(window_label); window != held_.end()) held_.erase(window);
}

}  // namespace orvane::platform
