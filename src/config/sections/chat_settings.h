#pragma once
// `chat` of config.json: view state of the chat window, kept for the front end.
#include <optional>

namespace orvane::config {

struct ChatSettings {
  std::optional<bool> sidebar_visible;

  bool operator==(const ChatSettings&) const = default;
};

}  // namespace orvane::config
