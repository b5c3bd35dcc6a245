#pragma once
// The recording session start: clears what the previous dictation left,
// binds a working capture thread to the configured microphone, starts
// capture as a stream of chunks or as one whole recording, mutes the output
// when configured, hands a streaming recording to its recognition task and
// arms the 300 s auto-stop. It makes no admission checks of its own.
#include <boost/asio/awaitable.hpp>

#include "config/app_config.h"
#include "core/result.h"
#include "recording/recording_app.h"

namespace orvane::recording {

inline constexpr std::string_view kAssistantInterruptedText = "zov处理中断，请重试";

// The start of the session `admitted` (the gateway's): it captures nothing
// once a stop has ended that session or a newer start has replaced it. On
// failure the partial start is left to the caller to undo.
boost::asio::awaitable<Result<void>> start_recording_session(RecordingApp& app, bool test_mode,
                                                             std::shared_ptr<VoiceInputSession> admitted);

// What the streaming recognition task is handed for this configuration.
StreamingAsrConfig build_streaming_asr_config(RecordingNeighbours& neighbours, const config::AppConfig& config,
                                              std::vector<std::string> dictionary_terms,
                                              std::optional<std::string> auth_token, std::string trigger_source);

// Stops a recording still running 300 s after its start, through the stop gateway.
boost::asio::awaitable<void> recording_limit_task(RecordingApp& app);

}  // namespace orvane::recording
