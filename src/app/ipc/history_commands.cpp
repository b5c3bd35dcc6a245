#include "app/ipc/history_commands.h"

#include "core/runtime/blocking.h"
#include "history/commands.h"
#include "history/history_events.h"
#include "history/output/output_commands.h"
#include "history/records_json.h"
#include "input/focus_info_json.h"
#include "state/app_state.h"

namespace orvane::app::ipc {

namespace {

using json = nlohmann::json;

// The history answers with its own JSON text, which reaches the page as it is.
Result<platform::CommandOutput> as_json(Result<std::string> text) {
  if (!text) return fail(text.error());
  return platform::CommandOutput::json_text(std::move(*text));
}

// A stored file's bytes, read on the blocking pool; the page gets them as an array of numbers.
boost::asio::awaitable<Result<platform::CommandOutput>> file_bytes(Result<std::string> (*read)(const std::string&),
                                                                    std::string relative_path) {
  auto job = [read, relative_path = std::move(relative_path)] { return read(relative_path); };
  auto bytes = co_await core::runtime::spawn_blocking(std::move(job));
  if (!bytes) co_return fail(bytes.error());
  co_return platform::CommandOutput::bytes(std::move(*bytes));
}

// Reads an optional argument into `out`; false (with `error` set) when it is malformed.
template <class T>
bool read_optional(const CommandCall& call, std::string_view key, std::optional<T>& out, std::string& error) {
  auto value = call.optional_arg<T>(key);
  if (!value) {
    error = value.error();
    return false;
  }
  out = std::move(*value);
  return true;
}

Result<history::TranscriptionSaveRequest> save_args(const CommandCall& call) {
  history::TranscriptionSaveRequest args;
  auto text = call.arg<std::string>("text");
  if (!text) return fail(text.error());
  auto audio = call.arg<std::vector<std::uint8_t>>("audioData");
  if (!audio) return fail(audio.error());
  args.text = std::move(*text);
  args.audio.assign(audio->begin(), audio->end());
  std::string error;
  const bool ok = read_optional(call, "originalText", args.original_text, error) &&
                  read_optional(call, "normalizedText", args.normalized_text, error) &&
                  read_optional(call, "aiCorrectedText", args.ai_corrected_text, error) &&
                  read_optional(call, "aiTokenUsage", args.ai_token_usage, error) &&
                  read_optional(call, "aiDurationMs", args.ai_duration_ms, error) &&
                  read_optional(call, "aiModel", args.ai_model, error) &&
                  read_optional(call, "asrProvider", args.asr_provider, error) &&
                  read_optional(call, "asrModel", args.asr_model, error) &&
                  read_optional(call, "asrDurationMs", args.asr_duration_ms, error) &&
                  read_optional(call, "focusInfo", args.focus_info, error) &&
                  read_optional(call, "recordType", args.record_type, error) &&
                  read_optional(call, "voiceInstruction", args.voice_instruction, error) &&
                  read_optional(call, "screenshotPath", args.screenshot_path, error) &&
                  read_optional(call, "agentRunId", args.agent_run_id, error);
  if (!ok) return fail(error);
  return args;
}

// Records went away: every page showing the history reloads it (the
// store's other changes arrive record by record).
Result<platform::CommandOutput> after_removal(CommandCall& call, Result<std::string> answer) {
  if (answer) (void)core::emit_event_unit(call.app().events, history::kTranscriptionsChanged);
  return as_json(std::move(answer));
}

}  // namespace

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

platform::CommandTask get_transcriptions(CommandCall) {
  co_return as_json(co_await history::get_transcriptions());
}

platform::CommandTask save_transcription(CommandCall call) {
  auto args = save_args(call);
  if (!args) co_return fail(args.error());
  co_return as_json(co_await history::save_transcription(std::move(*args)));
}

platform::CommandTask delete_transcription(CommandCall call) {
  auto id = call.arg<std::string>("id");
  if (!id) co_return fail(id.error());
  // The journal's sync and the audio's removal run off the runtime's workers.
  auto job = [id = std::move(*id)] { return history::delete_transcription(id); };
  auto deleted = co_await core::runtime::spawn_blocking(std::move(job));
  co_return after_removal(call, std::move(deleted));
}

platform::CommandTask clear_transcriptions(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto cleared = co_await history::clear_transcriptions(**state);
  co_return after_removal(call, std::move(cleared));
}

platform::CommandTask get_recording_audio(CommandCall call) {
  auto audio_file = call.arg<std::string>("audioFile");
  if (!audio_file) co_return fail(audio_file.error());
  co_return co_await file_bytes(history::get_recording_audio, std::move(*audio_file));
}

platform::CommandTask get_screenshot_image(CommandCall call) {
  auto path = call.arg<std::string>("screenshotPath");
  if (!path) co_return fail(path.error());
  co_return co_await file_bytes(history::get_screenshot_image, std::move(*path));
}

platform::CommandTask get_agent_run(CommandCall call) {
  auto run_id = call.arg<std::string>("runId");
  if (!run_id) co_return fail(run_id.error());
  auto job = [run_id = std::move(*run_id)] { return history::get_agent_run(run_id); };
  co_return as_json(co_await core::runtime::spawn_blocking(std::move(job)));
}

// Knowledge references are inspected once the knowledge store is part of the
// build; until then none can be found.
platform::CommandTask get_transcription_output_detail(CommandCall call) {
  auto record_id = call.arg<std::string>("recordId");
  if (!record_id) co_return fail(record_id.error());
  history::KnowledgeInspector no_knowledge;
  co_return as_json(co_await history::get_transcription_output_detail(std::move(*record_id), std::move(no_knowledge)));
}

platform::CommandTask get_transcription_output_asset(CommandCall call) {
  auto record_id = call.arg<std::string>("recordId");
  if (!record_id) co_return fail(record_id.error());
  auto asset_id = call.arg<std::string>("assetId");
  if (!asset_id) co_return fail(asset_id.error());
  auto variant = call.arg<std::string>("variant");
  if (!variant) co_return fail(variant.error());
  history::KnowledgeInspector no_knowledge;
  co_return as_json(co_await history::get_transcription_output_asset(std::move(*record_id), std::move(*asset_id),
                                                                     std::move(*variant), std::move(no_knowledge)));
}

platform::CommandTask reveal_transcription_output_asset(CommandCall call) {
  auto record_id = call.arg<std::string>("recordId");
  if (!record_id) co_return fail(record_id.error());
  auto asset_id = call.arg<std::string>("assetId");
  if (!asset_id) co_return fail(asset_id.error());
  history::KnowledgeInspector no_knowledge;
  co_return as_json(co_await history::reveal_transcription_output_asset(std::move(*record_id), std::move(*asset_id),
                                                                        call.app().opener, std::move(no_knowledge)));
}

#pragma GCC diagnostic pop

}  // namespace orvane::app::ipc
