#include "app/ipc/history_commands.h"

#include "core/runtime/blocking.h"
#include "history/commands.h"
#include "history/history_events.h"
#include "history/output/output_commands.h"
#include "history/records_json.h"
#include "input/focus_info_json.h"
#include "recording/recording_state.h"

namespace orvane::app::ipc {

namespace {

// The history answers with its own JSON text, which reaches the page as it is.
template <class T>
Result<Answer<T>> as_json(Result<std::string> text) {
  if (!text) return fail(text.error());
  return platform::CommandOutput::json_text(std::move(*text));
}

// A stored file's bytes, read on the blocking pool; the page gets them as an array of numbers.
Task<Answer<Bytes>> file_bytes(Result<std::string> (*read)(const std::string&), std::string relative_path) {
  auto job = [read, relative_path = std::move(relative_path)] { return read(relative_path); };
  auto bytes = co_await core::runtime::spawn_blocking(std::move(job));
  if (!bytes) co_return fail(bytes.error());
  co_return bytes_answer(std::move(*bytes));
}

// Records went away: every page showing the history reloads it (the
// store's other changes arrive record by record).
template <class T>
Result<Answer<T>> after_removal(CommandCall& call, Result<std::string> answer) {
  if (answer) (void)core::emit_event_unit(call.app().events, history::kTranscriptionsChanged);
  return as_json<T>(std::move(answer));
}

}  // namespace

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

Task<Answer<history::TranscriptionStore>> get_transcriptions(CommandCall) {
  co_return as_json<history::TranscriptionStore>(co_await history::get_transcriptions());
}

Task<Answer<history::TranscriptionRecord>> save_transcription(CommandCall, SaveTranscriptionArgs args) {
  history::TranscriptionSaveRequest request;
  request.text = std::move(args.text);
  request.audio.assign(args.audio_data.begin(), args.audio_data.end());
  static_cast<history::TextVersions&>(request) = std::move(static_cast<history::TextVersions&>(args));
  static_cast<history::RunMetadata&>(request) = std::move(static_cast<history::RunMetadata&>(args));
  request.focus_info = std::move(args.focus_info);
  request.record_type = std::move(args.record_type);
  request.voice_instruction = std::move(args.voice_instruction);
  request.screenshot_path = std::move(args.screenshot_path);
  request.agent_run_id = std::move(args.agent_run_id);
  co_return as_json<history::TranscriptionRecord>(co_await history::save_transcription(std::move(request)));
}

Task<Answer<std::nullptr_t>> delete_transcription(CommandCall call, IdArgs args) {
  // The journal's sync and the audio's removal run off the runtime's workers.
  auto job = [id = std::move(args.id)] { return history::delete_transcription(id); };
  auto deleted = co_await core::runtime::spawn_blocking(std::move(job));
  co_return after_removal<std::nullptr_t>(call, std::move(deleted));
}

Task<Answer<history::HistoryClearResult>> clear_transcriptions(CommandCall call) {
  auto state = call.recording_state();
  if (!state) co_return fail(state.error());
  auto cleared = co_await history::clear_transcriptions((*state)->begin_recording_maintenance());
  co_return after_removal<history::HistoryClearResult>(call, std::move(cleared));
}

Task<Answer<Bytes>> get_recording_audio(CommandCall, AudioFileArgs args) {
  co_return co_await file_bytes(history::get_recording_audio, std::move(args.audio_file));
}

Task<Answer<Bytes>> get_screenshot_image(CommandCall, ScreenshotArgs args) {
  co_return co_await file_bytes(history::get_screenshot_image, std::move(args.screenshot_path));
}

Task<Answer<agent::AgentRunDetail>> get_agent_run(CommandCall, RunIdArgs args) {
  auto job = [run_id = std::move(args.run_id)] { return history::get_agent_run(run_id); };
  co_return as_json<agent::AgentRunDetail>(co_await core::runtime::spawn_blocking(std::move(job)));
}

// Knowledge references are inspected once the knowledge store is part of the
// build; until then none can be found.
Task<Answer<std::optional<history::TranscriptionOutputDetail>>> get_transcription_output_detail(CommandCall,
                                                                                                RecordIdArgs args) {
  history::KnowledgeInspector no_knowledge;
  co_return as_json<std::optional<history::TranscriptionOutputDetail>>(
      co_await history::get_transcription_output_detail(std::move(args.record_id), std::move(no_knowledge)));
}

Task<Answer<history::OutputAssetPreview>> get_transcription_output_asset(CommandCall, OutputAssetArgs args) {
  history::KnowledgeInspector no_knowledge;
  co_return as_json<history::OutputAssetPreview>(co_await history::get_transcription_output_asset(
      std::move(args.record_id), std::move(args.asset_id), std::move(args.variant), std::move(no_knowledge)));
}

Task<Answer<std::nullptr_t>> reveal_transcription_output_asset(CommandCall call, OutputAssetRevealArgs args) {
  history::KnowledgeInspector no_knowledge;
  co_return as_json<std::nullptr_t>(co_await history::reveal_transcription_output_asset(
      std::move(args.record_id), std::move(args.asset_id), call.app().opener, std::move(no_knowledge)));
}

#pragma GCC diagnostic pop

}  // namespace orvane::app::ipc
