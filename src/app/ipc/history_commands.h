#pragma once
// The history page's commands: listing, saving, deleting and clearing the
// transcription history, a record's files and agent run, and its output.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agent/run_records_json.h"
#include "app/ipc/common_args.h"
#include "app/ipc/typed_command.h"
#include "history/deletion.h"
#include "history/output/asset_verification.h"
#include "history/records_json.h"
#include "input/focus_info_json.h"

namespace orvane::app::ipc {

struct SaveTranscriptionArgs {
  std::string text;
  std::vector<std::uint8_t> audio_data;  // WAV bytes
  std::optional<std::string> original_text;
  std::optional<std::string> normalized_text;
  std::optional<std::string> ai_corrected_text;
  std::optional<history::TokenUsage> ai_token_usage;
  std::optional<std::uint64_t> ai_duration_ms;
  std::optional<std::string> ai_model;
  std::optional<std::string> asr_provider;
  std::optional<std::string> asr_model;
  std::optional<std::uint64_t> asr_duration_ms;
  std::optional<input::FocusInfo> focus_info;
  std::optional<std::string> record_type;
  std::optional<std::string> voice_instruction;
  std::optional<std::string> screenshot_path;
  std::optional<std::string> agent_run_id;
  static constexpr auto fields() {
    using A = SaveTranscriptionArgs;
    return std::tuple{json::field("text", &A::text),
                      json::field("audioData", &A::audio_data),
                      json::field("originalText", &A::original_text),
                      json::field("normalizedText", &A::normalized_text),
                      json::field("aiCorrectedText", &A::ai_corrected_text),
                      json::field("aiTokenUsage", &A::ai_token_usage),
                      json::field("aiDurationMs", &A::ai_duration_ms),
                      json::field("aiModel", &A::ai_model),
                      json::field("asrProvider", &A::asr_provider),
                      json::field("asrModel", &A::asr_model),
                      json::field("asrDurationMs", &A::asr_duration_ms),
                      json::field("focusInfo", &A::focus_info),
                      json::field("recordType", &A::record_type),
                      json::field("voiceInstruction", &A::voice_instruction),
                      json::field("screenshotPath", &A::screenshot_path),
                      json::field("agentRunId", &A::agent_run_id)};
  }
};
struct AudioFileArgs {
  std::string audio_file;
  static constexpr auto fields() { return std::tuple{json::field("audioFile", &AudioFileArgs::audio_file)}; }
};
struct ScreenshotArgs {
  std::string screenshot_path;
  static constexpr auto fields() { return std::tuple{json::field("screenshotPath", &ScreenshotArgs::screenshot_path)}; }
};
struct RunIdArgs {
  std::string run_id;
  static constexpr auto fields() { return std::tuple{json::field("runId", &RunIdArgs::run_id)}; }
};
struct OutputAssetArgs {
  std::string record_id;
  std::string asset_id;
  std::string variant;
  static constexpr auto fields() {
    return std::tuple{json::field("recordId", &OutputAssetArgs::record_id),
                      json::field("assetId", &OutputAssetArgs::asset_id),
                      json::field("variant", &OutputAssetArgs::variant)};
  }
};
struct OutputAssetRevealArgs {
  std::string record_id;
  std::string asset_id;
  static constexpr auto fields() {
    return std::tuple{json::field("recordId", &OutputAssetRevealArgs::record_id),
                      json::field("assetId", &OutputAssetRevealArgs::asset_id)};
  }
};

Task<Answer<history::TranscriptionStore>> get_transcriptions(CommandCall call);
Task<Answer<history::TranscriptionRecord>> save_transcription(CommandCall call, SaveTranscriptionArgs args);
Task<Answer<std::nullptr_t>> delete_transcription(CommandCall call, IdArgs args);
Task<Answer<history::HistoryClearResult>> clear_transcriptions(CommandCall call);
Task<Answer<Bytes>> get_recording_audio(CommandCall call, AudioFileArgs args);
Task<Answer<Bytes>> get_screenshot_image(CommandCall call, ScreenshotArgs args);
Task<Answer<agent::AgentRunDetail>> get_agent_run(CommandCall call, RunIdArgs args);
Task<Answer<std::optional<history::TranscriptionOutputDetail>>> get_transcription_output_detail(CommandCall call,
                                                                                                RecordIdArgs args);
Task<Answer<history::OutputAssetPreview>> get_transcription_output_asset(CommandCall call, OutputAssetArgs args);
Task<Answer<std::nullptr_t>> reveal_transcription_output_asset(CommandCall call, OutputAssetRevealArgs args);

}  // namespace orvane::app::ipc
