#include "audio/devices/resolution.h"

#include <nlohmann/json.hpp>

#include "audio/audio_app.h"
#include "audio/capture/sample_conversion.h"
#include "audio/devices/device_names.h"
#include "audio/log_targets.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::audio {
namespace {

struct Chosen {
  InputEndpoint device;
  std::string name;
  std::string display_name;
  std::uint64_t topology_hash = 0;
  std::uint64_t default_fingerprint = 0;
  std::string mode;
  bool is_fallback = false;
};

Chosen from_endpoint(InputEndpoint device, std::string mode, bool is_fallback) {
  Chosen chosen{{}, input_device_description_name(device), input_device_display_name(device), 0, 0, std::move(mode),
                is_fallback};
  chosen.device = std::move(device);
  return chosen;
}

std::optional<InputEndpoint> find_fixed(AudioHost& host, const std::string& wanted) {
  auto endpoints = host.input_endpoints();
  if (!endpoints) return std::nullopt;
  for (auto& endpoint : *endpoints) {
    if (matches_fixed_name(input_device_description_name(endpoint), wanted)) return std::move(endpoint);
  }
  return std::nullopt;
}

// The wanted device is gone: tell the front end, store "system", and take the automatic choice.
Result<Chosen> fall_back_from_fixed(const DeviceEnvironment& env, const std::string& wanted) {
  log::warn(kAudioDevicesLog, "[Audio] Device '{}' not found, falling back to auto select", wanted);
  if (env.app) {
    (void)env.app->emit("audio-device-fallback", "system");
    env.app->post_audio_device_auto_revert("audio.device_auto_revert", [app = env.app, wanted](Result<void> saved) {
      if (!saved) log::warn(kAudioDevicesLog, "[Audio] Failed to persist auto-revert: {}", saved.error());
      (void)app->emit("audio-device-auto-reverted", wanted);
    });
  }
  if (auto selected = auto_select_input_device(env.host, env.cache)) {
    return Chosen{std::move(selected->device), selected->name, selected->display_name, 0, 0, "fixed, fallback", true};
  }
  if (auto device = env.host.default_input()) return from_endpoint(std::move(*device), "fixed, fallback", true);
  return fail("No input device available");
}

Result<Chosen> choose(const DeviceEnvironment& env, const std::optional<std::string>& selection) {
  switch (selection_mode(selection)) {
    case DeviceSelectionMode::FollowSystem: {
      auto device = env.host.default_input();
      if (!device) return fail("No system default input device available");
      Chosen chosen = from_endpoint(std::move(*device), "follow_system", false);
      chosen.default_fingerprint = device_id_fingerprint(chosen.device);
      return chosen;
    }
    case DeviceSelectionMode::Automatic: {
      auto selected = auto_select_input_device(env.host, env.cache);
      if (!selected) return fail("No input device available");
      return Chosen{std::move(selected->device), selected->name, selected->display_name, selected->topology_hash, 0,
                    "auto", false};
    }
    case DeviceSelectionMode::Fixed:
      if (auto device = find_fixed(env.host, *selection)) return from_endpoint(std::move(*device), "fixed", false);
      return fall_back_from_fixed(env, *selection);
  }
  return fail("No input device available");
}

}  // namespace

DeviceSelectionMode selection_mode(const std::optional<std::string>& selection) {
  if (!selection || *selection == "system") return DeviceSelectionMode::Automatic;
  if (*selection == "follow_system") return DeviceSelectionMode::FollowSystem;
  return DeviceSelectionMode::Fixed;
}

bool same_device_selection(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  const auto mode = selection_mode(a);
  if (mode != selection_mode(b)) return false;
  return mode != DeviceSelectionMode::Fixed || *a == *b;
}

bool is_auto_device_selection(const std::optional<std::string>& selection) {
  return selection_mode(selection) == DeviceSelectionMode::Automatic;
}

bool is_follow_system_selection(const std::optional<std::string>& selection) {
  return selection_mode(selection) == DeviceSelectionMode::FollowSystem;
}

std::string selection_text(const std::optional<std::string>& selection) { return selection.value_or("system"); }

std::string selection_debug(const std::optional<std::string>& selection) {
  return selection ? "Some(" + core::debug_quoted(*selection) + ")" : "None";
}

bool matches_fixed_name(const std::string& device_name, const std::string& wanted_name) {
  return wanted_name.starts_with(device_name);
}

Result<ResolvedInputDevice> resolve_input_device(const DeviceEnvironment& env,
                                                 const std::optional<std::string>& selection) {
  auto chosen = choose(env, selection);
  if (!chosen) return std::unexpected(chosen.error());
  log::info(kAudioDevicesLog, "[Audio] Resolved device: \"{}\" (raw: \"{}\", mode: {})", chosen->display_name, chosen->name,
            chosen->mode);
  auto config = env.host.default_input_config(chosen->device);
  if (!config) return std::unexpected(config.error());
  return ResolvedInputDevice{std::move(chosen->device), std::move(chosen->name), std::move(chosen->display_name),
                             chosen->topology_hash,     chosen->default_fingerprint,
                             *config,                   config->sample_rate != kCaptureRate,
                             chosen->is_fallback};
}

}  // namespace orvane::audio
