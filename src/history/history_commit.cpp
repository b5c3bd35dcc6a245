#include "history/history_commit.h"

#include "core/config_dir.h"
#include "core/runtime/blocking.h"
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

boost::asio::awaitable<void> commit_voice_input_history(VoiceInputHistoryCommit commit) {
  CommitEnd end{commit};
  if (commit.protected_record_id) {
    CommitUpdate update;
    static_cast<TextVersions&>(update) = commit;
    static_cast<RunMetadata&>(update) = commit;
    update.text = commit.text;
    update.status = "success";
    const std::string id = *commit.protected_record_id;
    auto committed = co_await commit_voice_input_history_task(std::move(update), id);
    if (!committed) {
      log::error(kLogTarget, "[VoiceInput] Failed to update protected record {}: {}", id, committed.error());
    } else if (*committed) {
      emit_record_event(commit.main_window_events, kTranscriptionUpdated, **committed);
    }
  } else if (commit.wav_audio) {
    TranscriptionSaveRequest request;
    static_cast<TextVersions&>(request) = commit;
    static_cast<RunMetadata&>(request) = commit;
    request.text = commit.text;
    request.audio = std::move(*commit.wav_audio);
    request.focus_info = commit.focus_info;
    request.record_type = std::string(kVoiceInput);
    auto saved = co_await save_transcription_task(std::move(request));
    if (!saved) {
      log::error(kLogTarget, "Failed to save transcription: {}", saved.error());
    } else {
      emit_record_event(commit.main_window_events, kTranscriptionAdded, *saved);
    }
  }
}

}  // namespace orvane::history
