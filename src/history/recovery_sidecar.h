#pragma once
// Voice-input recovery sidecars: before a stopped dictation is recognised,
// its WAV audio and a sidecar holding its "processing" record are written to
// "recordings", so that a crash before the commit still leaves a history
// entry that can be transcribed again.
//
//   recordings/<seconds>_<id>.wav                  the protected audio
//   recordings/.voice-input-<id>.pending.json      {"version": 1, "record": {...}}
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "history/latency.h"
#include "history/records.h"

namespace orvane::history {

struct VoiceInputRecoveryEnvelope {
  std::uint32_t version = 1;
  TranscriptionRecord record;
};

// Fails with "Invalid voice-input record id: <id>" unless the id is a UUID.
Result<std::filesystem::path> voice_input_recovery_path(const std::filesystem::path& config_dir, std::string_view id);
// True for a sidecar's file name, ".voice-input-" ... ".pending.json".
bool is_voice_input_recovery_name(std::string_view name);
Result<void> write_voice_input_recovery(const std::filesystem::path& path, const TranscriptionRecord& record);
Result<VoiceInputRecoveryEnvelope> read_voice_input_recovery(const std::filesystem::path& path);

struct VoiceInputStaging {
  std::string wav;
  std::optional<std::string> asr_provider;
  std::optional<std::string> asr_model;
  std::optional<input::FocusInfo> focus_info;
  std::shared_ptr<VoiceInputLatencySink> latency;  // none: no phases recorded
};

// Writes the audio and the sidecar; blocks on file I/O.
Result<TranscriptionRecord> stage_voice_input_audio(VoiceInputStaging staging);
// The same on the blocking pool.
boost::asio::awaitable<Result<TranscriptionRecord>> voice_input_recovery_task(VoiceInputStaging staging);

}  // namespace orvane::history
