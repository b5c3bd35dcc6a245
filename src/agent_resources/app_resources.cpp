/*
 * Builds the text answers about the application itself: its configuration, browser context, input
 * devices and status. Each reader takes what it needs from the live state or from its arguments
 * and returns a ToolResult with a full output and a short preview. The device and status answers
 * share selected_device, so they name the selected device alike.
 */
#include "agent_resources/app_resources.h"

#include <fmt/format.h>

#include <exception>

#include "agent/secret_filters.h"
#include "config/config_writer.h"
#include "core/text.h"

namespace orvane::agent {

namespace app_resources {

constexpr std::size_t kPreviewLines = 20;

// With no device configured the answer is "auto".
std::string selected_device(const state::AppState& state) {
  return current_app_config(state).audio_device.value_or("auto");
}

// These two ids are choices in the selector, not hardware; they are listed but not counted as
// physical.
bool is_selection_entry(const audio::AudioDeviceInfo& device) { return device.id == "follow_system" || device.id == "system"; }

// A choice that resolves to "USB Mic" reads "Follow System (USB Mic)"; without a resolved name the
// label stands alone. Real devices show their own name.
std::string device_label(const audio::AudioDeviceInfo& device) {
  const auto with_resolved = [&](std::string_view label) {
    return device.resolved_device_name ? fmt::format("{} ({})", label, *device.resolved_device_name) : std::string(label);
  };
  if (device.id == "follow_system") return with_resolved("Follow System");
  if (device.id == "system") return with_resolved("Auto Select");
  return device.name;
}

}  // namespace app_resources

std::string first_lines_preview(std::string_view text) { return core::first_lines(text, app_resources::kPreviewLines); }

Result<ToolResult> read_config_resource(const state::AppState& state) {
  json::Value value;
  try {
    value = config::serialize_app_config_value(current_app_config(state));
  } catch (const std::exception& error) {
    return fail(fmt::format("Config serialization error: {}", error.what()));
  }
  // Has to come before the dump, because output and preview are both made from that text.
  redact_secret_values(value);
  std::string text;
  try {
    text = value.dump(2);
  } catch (const std::exception& error) {
    return fail(fmt::format("Config formatting error: {}", error.what()));
  }
  // Taken before text is moved into the result, which would leave nothing to preview.
  std::string preview = first_lines_preview(text);
  return ToolResult{.title = "config", .output = std::move(text), .preview = std::move(preview)};
}

ToolResult read_browser_resource() {
  return {.title = "browser", .output = "Browser context is only supported on macOS.", .preview = "unsupported platform"};
}

Result<ToolResult> read_devices_resource(const state::AppState& state, const InputDeviceLister& list_devices) {
  using namespace app_resources;
  // An empty lister gives the same kind of error as a failing one: "Failed to list audio devices:
  // no audio host".
  auto devices = list_devices ? list_devices() : fail("no audio host");
  if (!devices) return fail(fmt::format("Failed to list audio devices: {}", devices.error()));
  std::string output = "Audio Input Devices:\n\n";
  // Follow System, Auto Select and two microphones give four lines below but a count of 2.
  const auto physical = std::count_if(devices->begin(), devices->end(), [](const auto& device) { return !is_selection_entry(device); });
  for (const audio::AudioDeviceInfo& device : *devices) {
    output += fmt::format("  - {}{}\n", device_label(device), device.is_default ? " [system default]" : "");
  }
  output += fmt::format("\nCurrently selected: {}\nPhysical devices: {}\n", selected_device(state), physical);
  return ToolResult{.title = "devices", .output = std::move(output), .preview = fmt::format("{} physical audio devices", physical)};
}

// The recording word is inserted unchanged into output and preview, without a check against known
// words.
ToolResult read_status_resource(const state::AppState& state, std::string_view recording) {
  using namespace app_resources;
  return {.title = "status",
          .output = fmt::format("Application Status:\n\nRecording: {}\nAudio device: {}\nPlatform: linux\n", recording,
                                selected_device(state)),
          .preview = fmt::format("Status: {}", recording)};
}

}  // namespace orvane::agent
