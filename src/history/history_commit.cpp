#include "history/history_commit.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/runtime/time.h"
#include "history/history_events.h"
#include "history/voice_input_commit.h"
#include "log/log.h"

namespace orvane::history {

namespace {

// Releases the claim and logs the last latency lines however the task ends.
struct CommitEnd {
  VoiceInputHistoryCommit& commit;
  ~CommitEnd() {
    if (commit.latency) {
      commit.latency->phase("history_commit_completed", commit.history_step_start);
      commit.latency->mark("voice_input_pipeline_finished", std::chrono::steady_clock::now());
    }
    if (commit.activity_claim) commit.activity_claim->release();
    commit.activity_claim.reset();
  }
};

}  // namespace

boost::asio::awaitable<Result<std::optional<TranscriptionRecord>>> commit_voice_input_history_task(
    CommitUpdate update, std::string id) {
  auto job = [update = std::move(update), id = std::move(id)]() -> Result<std::optional<TranscriptionRecord>> {
    auto config_dir = core::app_config_dir();
    if (!config_dir) return fail(config_dir.error());
    return commit_voice_input_record(*config_dir, id, update);
  };
  try {
    co_return co_await core::runtime::spawn_blocking(std::move(job));
  } catch (const std::exception& failure) {
    co_return fail(std::string("Voice-input history commit task failed: ") + failure.what());
  }
}

namespace history_commit {

// What one attempt wrote: the record and the event that announces it.
struct Written {
  std::string_view event;
  TranscriptionRecord record;
};

// One attempt: what was written; nothing when there was nothing to write
// (the record was final already, or the dictation left no audio); or the failure.
boost::asio::awaitable<Result<std::optional<Written>>> write_once(const VoiceInputHistoryCommit& commit) {
  if (commit.protected_record_id) {
    CommitUpdate update;
    static_cast<TextVersions&>(update) = commit;
    static_cast<RunMetadata&>(update) = commit;
    update.text = commit.text;
    update.status = "success";
    const std::string id = *commit.protected_record_id;
    auto committed = co_await commit_voice_input_history_task(std::move(update), id);
    if (!committed) {
      co_return fail(fmt::format("[VoiceInput] Failed to update protected record {}: {}", id, committed.error()));
    }
    if (!*committed) co_return std::optional<Written>();
    co_return std::optional<Written>(Written{kTranscriptionUpdated, std::move(**committed)});
  }
  if (!commit.wav_audio) co_return std::optional<Written>();
  TranscriptionSaveRequest request;
  static_cast<TextVersions&>(request) = commit;
  static_cast<RunMetadata&>(request) = commit;
  request.text = commit.text;
  request.audio = *commit.wav_audio;  // a copy: a failed attempt keeps it for the next
  request.focus_info = commit.focus_info;
  request.record_type = std::string(kVoiceInput);
  auto saved = co_await save_transcription_task(std::move(request));
  if (!saved) co_return fail("Failed to save transcription: " + saved.error());
  co_return std::optional<Written>(Written{kTranscriptionAdded, std::move(*saved)});
}

// Failures another attempt cannot mend: the record or the file is not what a commit needs.
bool worth_another_attempt(std::string_view failure) {
  for (std::string_view lasting : {"Record not found", "Record is not a voice_input", "Voice-input recovery id mismatch",
                                   "Invalid voice-input record id", "Transcriptions file not found",
                                   "Failed to parse", "Unsupported voice-input recovery version",
                                   "Voice-input recovery contains the wrong record type"}) {
    if (failure.find(lasting) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace history_commit

boost::asio::awaitable<void> commit_voice_input_history(VoiceInputHistoryCommit commit) {
  using namespace history_commit;
  Result<std::optional<Written>> written = fail(std::string());
  {
    CommitEnd end{commit};  // the claim and the latency lines go with the first attempt
    written = co_await write_once(commit);
  }
  std::chrono::seconds wait = kUnsavedRecordFirstRetry;
  for (int attempt = 1; !written; ++attempt) {
    log::error(kLogTarget, "{}", written.error());
    if (!worth_another_attempt(written.error())) co_return;
    if (attempt == 1) {
      if (commit.tell_unsaved) commit.tell_unsaved(std::string(kUnsavedRecordNotice));
    }
    log::warn(kLogTarget, "[VoiceInput] Keeping the dictation's record to save it again in {} s (attempt {})",
              wait.count(), attempt);
    co_await core::runtime::sleep(wait);
    wait = std::min(wait * 2, kUnsavedRecordLongestRetry);
    written = co_await write_once(commit);
    if (written) log::info(kLogTarget, "[VoiceInput] The kept record was saved on attempt {}", attempt + 1);
  }
  if (*written) emit_record_event(commit.main_window_events, (*written)->event, (*written)->record);
}

}  // namespace orvane::history
