/*
 * Sets out what the page may send to the history commands and what type it gets back. Each
 * fields() ties members to the camelCase keys of the payload, so a member can be renamed freely
 * while a changed key changes the protocol. For answers other than file bytes, the history
 * functions write the JSON text and T in Answer<T> just names its type, so the two have to be kept
 * in step by hand.
 */
#pragma once
// The history page's commands: listing, saving, deleting and clearing the
// transcription history, a record's files and agent run, and its output.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agent_records/run_records_json.h"
#include "app/ipc/common_args.h"
#include "app/ipc/typed_command.h"
#include "history/deletion.h"
#include "history/output/asset_verification.h"
#include "history/records_json.h"
#include "input/focus_info_json.h"

namespace orvane::app::ipc {

// The record's two field groups come as they are and go into the request as groups.
struct SaveTranscriptionArgs : history::TextVersions, history::RunMetadata {
  std::string text;
  std::vector<std::uint8_t> audio_data;  // WAV bytes
  std::optional<input::FocusInfo> focus_info;
  std::optional<std::string> record_type;
  std::optional<std::string> voice_instruction;
  std::optional<std::string> screenshot_path;
  std::optional<std::string> agent_run_id;
  static constexpr auto fields() {
    using A = SaveTranscriptionArgs;
    // The page sends one flat object, so the members inherited from the two groups, originalText
    // to asrDurationMs, are listed beside the record's own. A member added to a group is copied
    // into the save request with its group, but the page cannot fill it until it has an entry
    // here.
    return std::tuple{arg_field("text", &A::text),
                      arg_field("audioData", &A::audio_data),
                      arg_field("originalText", &A::original_text),
                      arg_field("normalizedText", &A::normalized_text),
                      arg_field("aiCorrectedText", &A::ai_corrected_text),
                      arg_field("aiTokenUsage", &A::ai_token_usage),
                      arg_field("aiDurationMs", &A::ai_duration_ms),
                      arg_field("aiModel", &A::ai_model),
                      arg_field("asrProvider", &A::asr_provider),
                      arg_field("asrModel", &A::asr_model),
                      arg_field("asrDurationMs", &A::asr_duration_ms),
                      arg_field("focusInfo", &A::focus_info),
                      arg_field("recordType", &A::record_type),
                      arg_field("voiceInstruction", &A::voice_instruction),
                      arg_field("screenshotPath", &A::screenshot_path),
                      arg_field("agentRunId", &A::agent_run_id)};
  }
};
struct AudioFileArgs {
  std::string audio_file;
  static constexpr auto fields() { return std::tuple{arg_field("audioFile", &AudioFileArgs::audio_file)}; }
};
struct ScreenshotArgs {
  std::string screenshot_path;
  static constexpr auto fields() { return std::tuple{arg_field("screenshotPath", &ScreenshotArgs::screenshot_path)}; }
};
struct RunIdArgs {
  std::string run_id;
  static constexpr auto fields() { return std::tuple{arg_field("runId", &RunIdArgs::run_id)}; }
};
struct OutputAssetArgs {
  std::string record_id;
  std::string asset_id;
  std::string variant;
  static constexpr auto fields() {
    return std::tuple{arg_field("recordId", &OutputAssetArgs::record_id),
                      arg_field("assetId", &OutputAssetArgs::asset_id),
                      arg_field("variant", &OutputAssetArgs::variant)};
  }
};
// Kept apart from OutputAssetArgs because revealing an asset takes no variant.
struct OutputAssetRevealArgs {
  std::string record_id;
  std::string asset_id;
  static constexpr auto fields() {
    return std::tuple{arg_field("recordId", &OutputAssetRevealArgs::record_id),
                      arg_field("assetId", &OutputAssetRevealArgs::asset_id)};
  }
};

Task<Answer<history::TranscriptionStore>> get_transcriptions(CommandCall call);
Task<Answer<history::TranscriptionRecord>> save_transcription(CommandCall call, SaveTranscriptionArgs args);
// Runs on the blocking pool. On success an event first tells the pages to reload the history; a
// failure emits nothing and is returned as the answer.
Task<Answer<std::nullptr_t>> delete_transcription(CommandCall call, IdArgs args);
// Needs the recording state and fails before touching the history without it. What
// begin_recording_maintenance() returns is handed to the clear, and a success emits the same
// reload event as a single deletion.
Task<Answer<history::HistoryClearResult>> clear_transcriptions(CommandCall call);
Task<Answer<Bytes>> get_recording_audio(CommandCall call, AudioFileArgs args);
Task<Answer<Bytes>> get_screenshot_image(CommandCall call, ScreenshotArgs args);
Task<Answer<agent::AgentRunDetail>> get_agent_run(CommandCall call, RunIdArgs args);
Task<Answer<std::optional<history::TranscriptionOutputDetail>>> get_transcription_output_detail(CommandCall call,
                                                                                                RecordIdArgs args);
Task<Answer<history::OutputAssetPreview>> get_transcription_output_asset(CommandCall call, OutputAssetArgs args);
// Passes the application's opener along with the two ids, so the history code does the revealing
// through it.
Task<Answer<std::nullptr_t>> reveal_transcription_output_asset(CommandCall call, OutputAssetRevealArgs args);

}  // namespace orvane::app::ipc
