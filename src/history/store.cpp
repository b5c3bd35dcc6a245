#include "history/store.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>

#include "agent_records/run_store.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/system_error.h"
#include "core/text.h"
#include "core/uuid.h"
#include "history/fault_points.h"
#include "history/file_io.h"
#include "history/live_store.h"
#include "history/path_ids.h"
#include "json/read_write.h"
#include "log/log.h"

namespace orvane::history {

namespace {

template <class T>
void replace_when_given(std::optional<T>& field, const std::optional<T>& value) {
  if (value) field = value;
}

}  // namespace

std::mutex& history_store_lock() {
  static std::mutex lock;
  return lock;
}

fs::path transcriptions_path(const fs::path& config_dir) { return config_dir / kTranscriptionsFile; }

Result<TranscriptionStore> parse_transcription_store(const fs::path& path) {
  TranscriptionStore store;
  auto read = read_history(path.parent_path(), [&](const LiveHistory& history) {
    store.version = history.records.version;
    store.records.reserve(history.records.size());
    history.records.visit([](const RecordMarks&) { return true; },
                          [&](const TranscriptionRecord& record) { store.records.push_back(record); });
  });
  if (!read) return fail(read.error());
  return store;
}

Result<TranscriptionStore> load_transcription_store() {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  auto store = parse_transcription_store(transcriptions_path(*config_dir));
  if (!store) return store;
  for (auto& record : store->records) {
    if (record.screenshot_paths.empty())
      record.screenshot_paths = collect_record_artifact_paths(*config_dir, record.screenshot_path, record.agent_run_id);
  }
  return store;
}

Result<std::string> load_transcription_store_compact() {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  // Written straight from the live history's texts: only records whose
  // screenshot list is filled in for display are read.
  std::string text;
  auto read = read_history(*config_dir, [&](const LiveHistory& history) {
    text = history.records.compact_text([&](TranscriptionRecord& record) {
      record.screenshot_paths = collect_record_artifact_paths(*config_dir, record.screenshot_path, record.agent_run_id);
    });
  });
  if (!read) return fail(read.error());
  return text;
}

Result<void> write_transcriptions_atomic(const fs::path& path, const TranscriptionStore& store) {
  if (!path.has_parent_path()) return fail("Transcriptions path has no parent directory");
  return replace_history(path.parent_path(), store);
}

Result<void> create_private_dirs(const fs::path& dir) {
  // Every folder created here is owner-only, parents included.
  std::vector<fs::path> missing;
  std::error_code error;
  for (fs::path at = dir; !at.empty() && !fs::exists(at, error); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return fail(core::system_error_text(errno));
  }
  if (!fs::is_directory(dir, error)) return fail(core::system_error_text(ENOTDIR));
  return {};
}

Result<std::int64_t> unix_seconds_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) return fail("Time error: second time provided was later than self");
  return std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
}

std::uint32_t wav_duration_ms(std::size_t byte_count) {
  if (byte_count < 45) return 0;
  const std::uint64_t samples = (byte_count - 44) / 2;
  return static_cast<std::uint32_t>(samples * 1000 / 48000);
}

Result<NewRecordAudio> write_new_record_audio(const fs::path& config_dir, std::string_view wav) {
  const fs::path recordings = config_dir / kRecordingsDir;
  if (auto made = create_private_dirs(recordings); !made)
    return fail("Failed to create recordings directory: " + made.error());
  auto seconds = unix_seconds_now();
  if (!seconds) return fail(seconds.error());
  NewRecordAudio audio{core::uuid_v4(), *seconds, {}, {}};
  const std::string file_name = std::to_string(*seconds) + "_" + audio.id + ".wav";
  audio.audio_file = std::string(kRecordingsDir) + "/" + file_name;
  audio.path = recordings / file_name;
  if (auto written = write_record_audio(audio.path, wav); !written)
    return fail("Failed to save audio file: " + written.error());
  return audio;
}

Result<TranscriptionRecord> append_transcription_record(const fs::path& config_dir, TranscriptionSaveRequest request) {
  if (request.agent_run_id) {
    if (auto valid = check_path_id(*request.agent_run_id, "agent run"); !valid) return fail(valid.error());
  }
  std::lock_guard hold(history_store_lock());
  auto audio = write_new_record_audio(config_dir, request.audio);
  if (!audio) return fail(audio.error());

  TranscriptionRecord record;
  static_cast<TextVersions&>(record) = std::move(static_cast<TextVersions&>(request));
  static_cast<RunMetadata&>(record) = std::move(static_cast<RunMetadata&>(request));
  record.id = std::move(audio->id);
  record.text = std::move(request.text);
  record.timestamp = audio->timestamp;
  record.audio_file = std::move(audio->audio_file);
  record.duration_ms = wav_duration_ms(request.audio.size());
  record.status = "success";
  record.focus_info = std::move(request.focus_info);
  record.record_type = request.record_type ? std::move(*request.record_type) : default_record_type();
  record.voice_instruction = std::move(request.voice_instruction);
  record.screenshot_path = std::move(request.screenshot_path);
  record.agent_run_id = std::move(request.agent_run_id);
  record.screenshot_paths = collect_record_artifact_paths(config_dir, record.screenshot_path, record.agent_run_id);

  if (auto changed = change_history(config_dir, {StoreChange::put(record)}); !changed) return fail(changed.error());
  log::info(kLogTarget, "Saved transcription: {} characters, {} ms duration", core::count_chars(record.text),
            record.duration_ms);
  return record;
}

boost::asio::awaitable<Result<TranscriptionRecord>> save_transcription_task(TranscriptionSaveRequest request) {
  auto job = [request = std::move(request)]() mutable {
    auto config_dir = core::app_config_dir();
    if (!config_dir) return Result<TranscriptionRecord>(fail(config_dir.error()));
    return append_transcription_record(*config_dir, std::move(request));
  };
  try {
    co_return co_await core::runtime::spawn_blocking(std::move(job));
  } catch (const std::exception& failure) {
    co_return fail(std::string("Transcription save task failed: ") + failure.what());
  }
}

std::vector<std::string> collect_record_artifact_paths(const fs::path& config_dir,
                                                       const std::optional<std::string>& screenshot_path,
                                                       const std::optional<std::string>& agent_run_id) {
  std::vector<std::string> paths;
  if (screenshot_path) push_unique_path(paths, *screenshot_path);
  if (agent_run_id && is_valid_path_id(*agent_run_id)) {
    if (auto run = agent::read_agent_run_sidecar(config_dir, *agent_run_id)) {
      for (const auto& message : run->messages) {
        for (const auto& image : message.images) push_unique_path(paths, image);
      }
    }
  }
  return paths;
}

void push_unique_path(std::vector<std::string>& list, std::string_view text) {
  const std::string_view trimmed = core::trim_white_space(text);
  if (trimmed.empty()) return;
  for (const auto& existing : list) {
    if (existing == trimmed) return;
  }
  list.emplace_back(trimmed);
}

std::string strip_transcription_failure_prefix(std::string_view text) {
  static constexpr std::string_view prefixes[] = {"转写失败:", "转写失败：", "云端转写失败:", "云端转写失败："};
  std::string_view trimmed = core::trim_white_space(text);
  for (const auto prefix : prefixes) {
    if (trimmed.starts_with(prefix)) {
      trimmed = core::trim_white_space(trimmed.substr(prefix.size()));
      break;
    }
  }
  return std::string(trimmed);
}

std::string transcribing_placeholder_text() { return "正在转写..."; }

void apply_voice_input_result(TranscriptionRecord& record, const CommitUpdate& update) {
  record.text = update.text;
  static_cast<TextVersions&>(record) = update;
  record.ai_token_usage = update.ai_token_usage;
  record.ai_duration_ms = update.ai_duration_ms;
  record.ai_model = update.ai_model;
  record.status = update.status;
  record.error_message = update.error_message;
  replace_when_given(record.asr_provider, update.asr_provider);
  replace_when_given(record.asr_model, update.asr_model);
  replace_when_given(record.asr_duration_ms, update.asr_duration_ms);
}

void apply_record_run_metadata(TranscriptionRecord& record, const RunMetadata& run,
                               const std::optional<std::string>& screenshot_path,
                               const std::optional<std::string>& agent_run_id) {
  replace_when_given(record.ai_token_usage, run.ai_token_usage);
  replace_when_given(record.ai_duration_ms, run.ai_duration_ms);
  replace_when_given(record.ai_model, run.ai_model);
  replace_when_given(record.asr_provider, run.asr_provider);
  replace_when_given(record.asr_model, run.asr_model);
  replace_when_given(record.asr_duration_ms, run.asr_duration_ms);
  replace_when_given(record.screenshot_path, screenshot_path);
  replace_when_given(record.agent_run_id, agent_run_id);
}

}  // namespace orvane::history
