#pragma once
// read_file's "config", "browser", "devices" and "status": the masked live
// configuration, the fixed browser answer, the audio input devices and the
// application's recording state. None of them pages its text.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/tool_result.h"
#include "audio/devices/device_list.h"
#include "core/result.h"
#include "state/app_state.h"

namespace orvane::agent {

// Blocking: lists the input devices as the front end's selector does.
using InputDeviceLister = std::function<Result<std::vector<audio::AudioDeviceInfo>>()>;

// Errors: "Config serialization error: {}" / "Config formatting error: {}".
Result<ToolResult> read_config_resource(const state::AppState& state);
ToolResult read_browser_resource();
// Blocking (the lister). Errors: "Failed to list audio devices: {}".
Result<ToolResult> read_devices_resource(const state::AppState& state, const InputDeviceLister& list_devices);
// `recording`: the recording session's status word ("recording", "processing", "idle").
ToolResult read_status_resource(const state::AppState& state, std::string_view recording);

// The first 20 lines at "\n", each without a closing "\r", joined with "\n".
std::string first_lines_preview(std::string_view text);

}  // namespace orvane::agent
