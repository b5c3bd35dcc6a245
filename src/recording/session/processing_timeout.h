#pragma once
// The watchdog of a processing run: when processing still runs after the
// given seconds, the pending records are closed as failed, recognition is
// stopped and everything returns to idle with "asr-error".
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <string_view>

#include "recording/recording_app.h"

namespace orvane::recording {

inline constexpr std::string_view kAssistantTimeoutText = "zov处理超时，请重试";
inline constexpr std::string_view kVoiceInputTimeoutText = "转写处理超时，录音已保存，可重试";

// Armed by arm_processing_timeout (session/session_helpers.h).
boost::asio::awaitable<void> processing_timeout_task(RecordingApp& app, std::uint64_t seconds);

}  // namespace orvane::recording
