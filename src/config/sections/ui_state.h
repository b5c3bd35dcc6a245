#pragma once
// `ui` of config.json: one-time hints of the interface, kept for the front end.
#include <optional>

namespace orvane::config {

struct UiState {
  std::optional<bool> demo_hint_dismissed;

  bool operator==(const UiState&) const = default;
};

}  // namespace orvane::config
