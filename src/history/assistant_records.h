#pragma once
// The history record of a voice-assistant run while it runs: created with
// the recording's audio before the provider is even resolved, so that a run
// which cannot start still leaves a finished record behind.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "history/records.h"

namespace orvane::history {

// The text of a voice-assistant history record while its run is under way.
inline constexpr std::string_view kAssistantProcessingLabel = "正在zov...";

struct AssistantProcessingRecord {
  std::string wav;  // 44-byte header, 16-bit mono samples at 48 kHz; not empty
  std::string voice_instruction;
  std::optional<std::uint64_t> asr_duration_ms;
  std::optional<std::string> asr_provider;
  std::optional<std::string> asr_model;
  std::optional<input::FocusInfo> focus_info;
};

// Writes the audio under "recordings/" and adds the record with status
// "processing", the running label as its text and a pending output summary.
// Takes the store's lock. A failed store write removes the audio again.
Result<TranscriptionRecord> create_assistant_processing_record(const std::filesystem::path& config_dir,
                                                               AssistantProcessingRecord values);

struct ScreenshotAttach {
  std::optional<TranscriptionRecord> record;  // the record as written; none when skipped
  std::string status;                         // the record's status
};
// Keeps the run's screenshot with the record while it is still "processing"
// or "cancelled"; a finalised record is left alone. Takes the store's lock.
Result<ScreenshotAttach> attach_assistant_screenshot(const std::filesystem::path& config_dir, std::string_view id,
                                                     std::string screenshot_path);

}  // namespace orvane::history
