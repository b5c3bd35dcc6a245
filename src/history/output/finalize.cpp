/*
 * Finishes a voice assistant's record in two jobs on the blocking pool. The first stages the
 * attachments and manifest in a private folder without taking the history lock; the second takes
 * the lock, reads the record again, publishes the folder and writes the record. Trouble with the
 * output does not stop the record from being finalised: it then carries the fallback summary,
 * marked "unavailable". If the record write fails after publishing, the published folder is rolled
 * back.
 */
#include "history/output/finalize.h"

#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "history/live_store.h"
#include "history/output/output_removal.h"
#include "history/path_ids.h"
#include "history/store.h"
#include "log/log.h"

namespace orvane::history {

namespace {

using Finalized = Result<std::optional<TranscriptionRecord>>;

// The order matters: the artifact paths are collected from the screenshot path and run id that the
// record holds once the metadata has been applied.
void apply_run_metadata(TranscriptionRecord& record, const VoiceAssistantFinalization& input,
                        const fs::path& config_dir) {
  apply_record_run_metadata(record, input, input.screenshot_path, input.agent_run_id);
  record.screenshot_paths = collect_record_artifact_paths(config_dir, record.screenshot_path, record.agent_run_id);
}

// Everything after staging, under the history store lock.
Finalized finalize_record(const fs::path& config_dir, const VoiceAssistantFinalization& input,
                          std::optional<StagedOutputHistory> staged,
                          const std::optional<TranscriptionOutputSummary>& fallback) {
  // Held from the read to the write, so two finalisations of one record cannot both find it
  // "processing".
  std::lock_guard hold(history_store_lock());
  auto found = existing_history_record(config_dir, input.record_id);
  if (!found) return fail(found.error());
  TranscriptionRecord& record = *found;

  // A record that has left "processing" keeps its text and status. A success arriving after a
  // cancellation still adds its run metadata; any other late result changes nothing and returns an
  // empty optional.
  if (record.status != "processing") {
    // Nothing will publish this output, so its staging folder is deleted now.
    staged.reset();
    if (record.status == "cancelled" && input.status == "success") {
      apply_run_metadata(record, input, config_dir);
      TranscriptionRecord copy = record;
      if (auto written = change_history(config_dir, {StoreChange::put(record)}); !written)
        return fail(written.error());
      log::info(kLogTarget, "[Transcription] Merged late voice assistant metadata into cancelled record {}",
                input.record_id);
      return std::optional(std::move(copy));
    }
    log::info(kLogTarget, "[Transcription] Voice assistant record {} already finalized as {}", input.record_id,
              record.status);
    return std::nullopt;
  }

  record.text = input.text;
  record.status = input.status;
  record.error_message = input.error_message;
  bool published = false;
  if (staged) {
    // Publishing comes before the record write so that the summary written says what really
    // happened to the folder.
    if (auto done = publish_output_history(config_dir, input.record_id, *staged); done) {
      published = true;
      record.output_summary = staged->summary();
    } else {
      log::warn(kLogTarget, "[Transcription] Failed to publish multimodal output history: {}", done.error());
      record.output_summary = fallback;
    }
  } else {
    // With no fallback the run had no output at all, so the summary is made from the text and
    // status alone.
    record.output_summary = fallback ? *fallback : summary_only_output_summary(record.text, record.status);
  }
  apply_run_metadata(record, input, config_dir);
  TranscriptionRecord copy = record;
  if (auto written = change_history(config_dir, {StoreChange::put(record)}); !written) {
    // Only a folder published by this call is taken back. If publishing was refused because a
    // folder already existed, that folder stays.
    if (published) {
      if (auto rolled_back = roll_back_output_history(config_dir, input.record_id); !rolled_back)
        log::warn(kLogTarget, "[Transcription] Failed to roll back output history after record write failure: {}",
                  rolled_back.error());
    }
    return fail(written.error());
  }
  log::info(kLogTarget, "[Transcription] Finalized voice assistant record {} as {}", input.record_id, copy.status);
  return std::optional(std::move(copy));
}

}  // namespace

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for this coroutine; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<Finalized> stage_output_history_task(VoiceAssistantFinalization input,
                                                            KnowledgeInspector inspect_knowledge) {
  auto config_dir = core::app_config_dir();
  if (!config_dir) co_return fail(config_dir.error());
  std::optional<StagedOutputHistory> staged;
  std::optional<TranscriptionOutputSummary> fallback;
  if (input.output) {
    // Built before staging, so it is ready whichever way staging fails.
    fallback = new_output_history_entry(*input.output, "unavailable");
    // The output is copied because `input` is still needed for the second job; the inspector has
    // no later use and is moved.
    auto job = [dir = *config_dir, id = input.record_id, output = *input.output,
                inspect = std::move(inspect_knowledge)] { return stage_output_history(dir, id, output, inspect); };
    // A placeholder that either the awaited result or the catch block replaces.
    Result<StagedOutputHistory> staging = fail("");
    try {
      // An exception from the job becomes an ordinary staging failure, so the record is still
      // finalised below.
      staging = co_await core::runtime::spawn_blocking(std::move(job));
    } catch (const std::exception& failure) {
      staging = fail(std::string("Failed to join output history task: ") + failure.what());
    }
    if (staging) {
      staged.emplace(std::move(*staging));
    } else {
      log::warn(kLogTarget, "[Transcription] Failed to stage multimodal output history: {}", staging.error());
    }
  }
  // The store's read and write, under its lock, on the blocking pool.
  auto finalize = [dir = *config_dir, input = std::move(input), staged = std::move(staged),
                   fallback = std::move(fallback)]() mutable {
    // The staged output can only be moved, hence the mutable lambda, which is good for one call.
    return finalize_record(dir, input, std::move(staged), fallback);
  };
  co_return co_await core::runtime::spawn_blocking(std::move(finalize));
}
#pragma GCC diagnostic pop

}  // namespace orvane::history
