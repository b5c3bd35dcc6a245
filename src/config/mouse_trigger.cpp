/*
 * Supplies the names of mouse buttons, the default trigger section and its debug text. Name
 * lookups index two tables by the enumerator's value: stored names come from the JSON variants,
 * display and debug names from the table here. The section's formatter reaches the debug names
 * through the button formatter in the header.
 */
#include "config/mouse_trigger.h"

#include <array>

#include "config/mouse_trigger_json.h"

namespace orvane::config {
namespace {

struct ButtonNames {
  std::string_view display;
  std::string_view debug;
};

// Indexed by MouseButton, in declaration order; the stored names are the JSON variant table's.
constexpr std::array<ButtonNames, 5> kButtonNames{{
    {"左键", "Left"},
    {"右键", "Right"},
    {"中键", "Middle"},
    {"侧键1", "Button4"},
    {"侧键2", "Button5"},
}};

constexpr auto& kStoredNames = json::EnumTraits<MouseButton>::variants;
// Lookups index by enumerator value, so a JSON table in another order stops the build. Of
// kButtonNames only the size is checked; its order has to be kept by hand.
static_assert(std::size(kStoredNames) == kButtonNames.size() && [] {
  for (std::size_t i = 0; i < kButtonNames.size(); ++i) {
    if (kStoredNames[i].first != static_cast<MouseButton>(i)) return false;
  }
  return true;
}());

// The index is not range-checked, so `button` must be one of the five enumerators.
const ButtonNames& names_of(MouseButton button) { return kButtonNames[static_cast<std::size_t>(button)]; }

}  // namespace

std::string_view mouse_button_name(MouseButton button) {
  return kStoredNames[static_cast<std::size_t>(button)].second;
}
std::string_view mouse_button_display_name(MouseButton button) { return names_of(button).display; }
std::string_view mouse_button_debug_name(MouseButton button) { return names_of(button).debug; }

MouseTriggerConfig default_mouse_trigger_config() {
  return {.legacy_enabled = std::nullopt, .recording_button = MouseButton::middle, .freemode_button = MouseButton::middle};
}

}  // namespace orvane::config

namespace {

// An absent value gives "None"; a set one is wrapped, as in "Some(true)" or "Some(Middle)".
template <class T>
void append_debug_option(fmt::memory_buffer& out, const std::optional<T>& value) {
  if (value) {
    fmt::format_to(std::back_inserter(out), "Some({})", *value);
  } else {
    fmt::format_to(std::back_inserter(out), "None");
  }
}

}  // namespace

fmt::format_context::iterator fmt::formatter<orvane::config::MouseTriggerConfig>::format(
    const orvane::config::MouseTriggerConfig& config, fmt::format_context& ctx) const {
  // The whole text is built first and then formatted as one string, so that a width or alignment
  // in the format spec applies to all of it.
  fmt::memory_buffer out;
  // Doubled braces print as single ones.
  fmt::format_to(std::back_inserter(out), "MouseTriggerConfig {{ legacy_enabled: ");
  append_debug_option(out, config.legacy_enabled);
  fmt::format_to(std::back_inserter(out), ", recording_button: ");
  append_debug_option(out, config.recording_button);
  fmt::format_to(std::back_inserter(out), ", freemode_button: ");
  append_debug_option(out, config.freemode_button);
  fmt::format_to(std::back_inserter(out), " }}");
  return fmt::formatter<std::string_view>::format(std::string_view(out.data(), out.size()), ctx);
}
