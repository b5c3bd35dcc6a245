/*
 * Gives each logging area a fixed target name as a compile-time constant. The constants are
 * inline, so each is a single object shared by all source files that include the header.
 */
#pragma once
// The log targets of this module, one per area.
#include <string_view>

namespace orvane::audio {

inline constexpr std::string_view kAudioCommandsLog = "orvane_desktop_lib::commands::audio";
inline constexpr std::string_view kAudioDevicesLog = "orvane_desktop_lib::audio_devices";
inline constexpr std::string_view kAudioThreadLog = "orvane_desktop_lib::audio_thread";
inline constexpr std::string_view kDeviceMonitorLog = "orvane_desktop_lib::device_monitor";
inline constexpr std::string_view kHotwordsLog = "orvane_desktop_lib::hotwords";
inline constexpr std::string_view kSystemMuteLog = "orvane_desktop_lib::system_mute";

}  // namespace orvane::audio
