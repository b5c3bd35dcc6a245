#include "platform/growing_texts.h"

#include <nlohmann/json.hpp>

namespace orvane::platform {

namespace growing_texts {

std::string held_key(const PageEvent& event) { return event.name + '\n' + event.grows; }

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
  auto payload = nlohmann::ordered_json::parse(payload_json, nullptr, false);
  auto field = payload.is_object() ? payload.find(event.grows) : payload.end();
  if (!payload.is_object() || field == payload.end() || !field->is_string()) {
    forget(window_label, event);
    return {std::move(payload_json), {}, -1};
  }
  std::string& text = field->get_ref<std::string&>();
  auto window = held_.find(window_label);
  if (window == held_.end()) window = held_.emplace(std::string(window_label), std::map<std::string, Held>{}).first;
  Held& held = window->second[growing_texts::held_key(event)];
  const bool extends = !held.text.empty() && text.size() >= held.text.size() &&
                       std::string_view(text).substr(0, held.text.size()) == held.text;
  if (!extends) {
    held = {text, page_text_length(text)};
    return {std::move(payload_json), event.grows, -1};
  }
  const std::int64_t kept = held.page_length;
  std::string added = text.substr(held.text.size());
  held.page_length += page_text_length(added);
  held.text.append(added);
  text = std::move(added);
  return {payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), event.grows, kept};
}

void GrowingTexts::forget(std::string_view window_label, const PageEvent& event) {
  if (auto window = held_.find(window_label); window != held_.end()) window->second.erase(growing_texts::held_key(event));
}

void GrowingTexts::forget(std::string_view window_label) {
  if (auto window = held_.find(window_label); window != held_.end()) held_.erase(window);
}

}  // namespace orvane::platform
