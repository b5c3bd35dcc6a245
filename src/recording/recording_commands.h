#pragma once
// What the front end's recording commands do: status and mode queries, start,
// toggle, stop, cancel and undo, and the rule tester. Recordings started from
// the front end go through the gateway with the source UI, like the
// triggers' starts, so the refusals apply and stop and toggle can end them.
#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>

#include "core/result.h"
#include "recording/recording_app.h"

namespace orvane::recording {

inline constexpr std::string_view kEmptyTestText = "测试文本不能为空";
inline constexpr std::string_view kEmptyRulesText = "替换规则不能为空";

// "recording", "processing" or "idle".
std::string_view recording_status(const RecordingState& state);
// "None", "PressHold" or "Toggle".
std::string_view current_recording_mode(const RecordingState& state);

// `start_recording` and `start_test_recording`: success also when the
// gateway refused (it has told the user); otherwise the session start's error.
boost::asio::awaitable<Result<void>> start_recording_from_ui(RecordingApp& app, bool test_mode);
// `toggle_recording` and `toggle_test_recording`: stops a running recording, else starts one.
boost::asio::awaitable<Result<void>> toggle_recording_from_ui(RecordingApp& app, bool test_mode);
// `stop_recording` and `finish_recording`: the gateway's stop with the source UI; never fails.
void stop_recording_from_ui(RecordingApp& app);
void finish_recording_from_ui(RecordingApp& app);
// `cancel_agent`: asks a running agent to stop, then cancels the recording or its processing.
boost::asio::awaitable<void> cancel_agent_and_recording(RecordingApp& app);

// `test_text_normalization`: the test text after the rules, or the message.
Result<std::string> test_text_normalization(std::string_view test_text, std::string_view rules_text);

}  // namespace orvane::recording
