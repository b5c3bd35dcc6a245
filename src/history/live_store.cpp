#include "history/live_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <shared_mutex>

#include "core/atomic_file_faults.h"
#include "core/system_error.h"
#include "core/write_fd.h"
#include "history/fault_points.h"
#include "history/file_io.h"
#include "history/store.h"
#include "json/read_write.h"
#include "log/log.h"

namespace orvane::history {

namespace {

// The journal is folded into the file once it holds as many bytes as the
// file, so each byte of history is rewritten a bounded number of times.
constexpr off_t kMinCompactionBytes = 64 * 1024;

constexpr AtomicWriteWording kStoreWording{
    .no_parent = "Transcriptions path has no parent directory",
    .create = "Failed to create temporary transcriptions file: ",
    .write = "Failed to write temporary transcriptions file: ",
    .sync = "Failed to sync temporary transcriptions file: ",
    .replace = "Failed to replace transcriptions file atomically: ",
    .write_names_temp = true,
};

// What identifies a file's content without reading it.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

std::int64_t nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

FileStamp stamp_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  ::stat(path.c_str(), &info);  // a link is judged by what it points to; a failure shows when it is read
  return {true, info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

fs::path journal_path(const fs::path& config_dir) { return config_dir / kJournalFile; }

struct Loaded {
  fs::path config_dir;
  FileStamp snapshot;
  FileStamp journal;
  off_t journal_intact = 0;  // bytes of whole lines; a torn tail beyond is cut before the next append
  LiveHistory history;

  void apply(const StoreChange& change) {
    switch (change.kind) {
      case StoreChange::Kind::put:
        history.records.put(change.record);
        break;
      case StoreChange::Kind::remove:
        history.records.remove(change.id);
        break;
      case StoreChange::Kind::clear:
        history.records.clear();
        break;
    }
  }
};

// The one live history of the process, for the configuration folder last used.
std::shared_mutex live_mutex;
std::optional<Loaded> live;
std::function<void()> journal_listener;  // under live_mutex

Result<Loaded> load(const fs::path& config_dir) {
  Loaded loaded;
  loaded.config_dir = config_dir;
  const fs::path snapshot_path = transcriptions_path(config_dir);
  loaded.snapshot = stamp_of(snapshot_path);
  loaded.journal = stamp_of(journal_path(config_dir));
  if (loaded.snapshot.exists) {
    auto file = HeldFile::open(snapshot_path);
    if (!file) return fail("Failed to read transcriptions: " + file.error());
    if (!json::is_valid_utf8((*file)->bytes()))
      return fail("Failed to read transcriptions: stream did not contain valid UTF-8");
    auto parsed = StoredRecords::read(std::move(*file));
    if (!parsed) return fail("Failed to parse transcriptions: " + parsed.error());
    loaded.history.records = std::move(*parsed);
  }
  // A journal is only ever written beside the file; without it, the file it
  // belonged to was removed and the journal went with it.
  if (loaded.journal.exists && loaded.snapshot.exists) {
    auto bytes = read_file_bytes(journal_path(config_dir));
    if (!bytes) return fail("Failed to read transcriptions journal: " + bytes.error());
    auto contents = decode_journal(*bytes);
    if (!contents) return fail("Failed to parse transcriptions journal: " + contents.error());
    for (const auto& change : contents->changes) loaded.apply(change);
    loaded.journal_intact = static_cast<off_t>(contents->intact_bytes);
  }
  loaded.history.stored = loaded.snapshot.exists;
  return loaded;
}

bool is_fresh(const fs::path& config_dir) {
  return live && live->config_dir == config_dir && stamp_of(transcriptions_path(config_dir)) == live->snapshot &&
         stamp_of(journal_path(config_dir)) == live->journal;
}

// Callers hold live_mutex exclusively.
Result<void> ensure_fresh(const fs::path& config_dir) {
  if (is_fresh(config_dir)) return {};
  auto loaded = load(config_dir);
  if (!loaded) {
    live.reset();
    return fail(loaded.error());
  }
  live = std::move(*loaded);
  return {};
}

// Runs `use` over a fresh live history, shared when nothing needs reading.
template <class Use>
Result<void> with_fresh(const fs::path& config_dir, Use&& use) {
  {
    std::shared_lock hold(live_mutex);
    if (is_fresh(config_dir)) {
      use(*live);
      return {};
    }
  }
  std::unique_lock hold(live_mutex);
  if (auto fresh = ensure_fresh(config_dir); !fresh) return fresh;
  use(*live);
  return {};
}

void sync_directory(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Appends whole lines and syncs them; on failure the journal is cut back to
// what it held, so a change that was not acknowledged never comes back.
Result<void> append_journal(Loaded& state, std::string lines) {
  const fs::path path = journal_path(state.config_dir);
  const bool created = !state.journal.exists;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail("Failed to open transcriptions journal: " + core::system_error_text(errno));
  const off_t start = created ? 0 : state.journal_intact;
  if (created) lines.insert(0, kJournalHeader);
  int failure = ::ftruncate(fd, start) == 0 && ::lseek(fd, start, SEEK_SET) == start ? 0 : errno;
  if (failure == 0) failure = core::injected_atomic_write_fault(core::AtomicWriteStep::write);
  if (failure == 0) failure = core::write_fd_bytes(fd, lines);
  if (failure != 0) {
    (void)::ftruncate(fd, start);
    ::close(fd);
    return fail("Failed to write transcriptions journal: " + core::system_error_text(failure));
  }
  fault_point("journal.written");
  // The sync is where a journaled change takes effect, as the rename is for a
  // whole-file write: a test's fault at either step fails it here.
  failure = core::injected_atomic_write_fault(core::AtomicWriteStep::sync);
  if (failure == 0) failure = core::injected_atomic_write_fault(core::AtomicWriteStep::replace);
  if (failure != 0 || ::fdatasync(fd) != 0) {
    if (failure == 0) failure = errno;
    (void)::ftruncate(fd, start);
    ::close(fd);
    return fail("Failed to sync transcriptions journal: " + core::system_error_text(failure));
  }
  ::close(fd);
  if (created) sync_directory(state.config_dir);
  fault_point("journal.synced");
  state.journal = stamp_of(path);
  state.journal_intact = start + static_cast<off_t>(lines.size());
  return {};
}

// Writes the live history to transcriptions.json and drops the journal; the
// records are then served from the new file.
Result<void> compact(Loaded& state) {
  const fs::path path = transcriptions_path(state.config_dir);
  StoreFileText file = state.history.records.file_text();
  if (auto written = replace_file_atomically(path, file.text, kTranscriptionsTempStem, kStoreWording, "transcriptions");
      !written)
    return written;
  fault_point("compaction.replaced");
  auto held = HeldFile::open(path);
  const bool as_written = held && (*held)->bytes().size() == file.text.size();
  state.history.records.rebase(as_written ? std::move(*held) : HeldFile::of(std::move(file.text)), file.offsets);
  const fs::path journal = journal_path(state.config_dir);
  std::error_code error;
  fs::remove(journal, error);
  sync_directory(state.config_dir);
  state.snapshot = stamp_of(path);
  state.journal = stamp_of(journal);
  state.journal_intact = 0;
  state.history.stored = true;
  if (error) return fail("Failed to remove transcriptions journal: " + core::system_error_text(error));
  return {};
}

bool journal_outgrew_file(const Loaded& state) {
  return state.journal.size >= std::max(kMinCompactionBytes, state.snapshot.size);
}

}  // namespace

Result<void> read_history(const fs::path& config_dir, const std::function<void(const LiveHistory&)>& reader) {
  return with_fresh(config_dir, [&](const Loaded& state) { reader(state.history); });
}

Result<std::optional<TranscriptionRecord>> find_history_record(const fs::path& config_dir, std::string_view id) {
  std::optional<TranscriptionRecord> found;
  auto done = with_fresh(config_dir, [&](const Loaded& state) { found = state.history.records.find(id); });
  if (!done) return fail(done.error());
  return found;
}

Result<TranscriptionRecord> existing_history_record(const fs::path& config_dir, std::string_view id) {
  bool stored = false;
  std::optional<TranscriptionRecord> found;
  auto done = with_fresh(config_dir, [&](const Loaded& state) {
    stored = state.history.stored;
    found = state.history.records.find(id);
  });
  if (!done) return fail(done.error());
  if (!stored) return fail("Transcriptions file not found");
  if (!found) return fail("Record not found: " + std::string(id));
  return std::move(*found);
}

Result<void> change_history(const fs::path& config_dir, std::vector<StoreChange> changes) {
  if (changes.empty()) return {};
  std::unique_lock hold(live_mutex);
  if (auto fresh = ensure_fresh(config_dir); !fresh) return fresh;
  if (!live->snapshot.exists) {
    // The first change creates the file; a journal only ever sits beside one.
    Loaded next = *live;
    for (const auto& change : changes) next.apply(change);
    if (auto written = compact(next); !written) return written;
    live = std::move(next);
    return {};
  }
  if (auto appended = append_journal(*live, encode_changes(changes)); !appended) return appended;
  for (const auto& change : changes) live->apply(change);
  if (journal_outgrew_file(*live)) {
    // The change is already durable in the journal; a failed rewrite only
    // postpones the fold to the next change or start.
    if (auto compacted = compact(*live); !compacted)
      log::warn(kLogTarget, "[Transcription] Failed to rewrite transcriptions from the journal: {}",
                compacted.error());
  }
  if (live->journal.exists && journal_listener) journal_listener();
  return {};
}

Result<void> replace_history(const fs::path& config_dir, const TranscriptionStore& store) {
  std::unique_lock hold(live_mutex);
  live.reset();
  Loaded state;
  state.config_dir = config_dir;
  state.history.records = StoredRecords::of(store);
  if (auto written = compact(state); !written) return written;
  live = std::move(state);
  return {};
}

Result<void> compact_history_journal(const fs::path& config_dir) {
  std::unique_lock hold(live_mutex);
  if (auto fresh = ensure_fresh(config_dir); !fresh) return fresh;
  if (!live->journal.exists && !live->history.records.file_differs()) return {};
  return compact(*live);
}

Result<bool> fold_history_journal(const fs::path& config_dir) {
  std::unique_lock hold(live_mutex);
  if (auto fresh = ensure_fresh(config_dir); !fresh) return fail(fresh.error());
  if (!live->journal.exists) return false;
  if (auto compacted = compact(*live); !compacted) return fail(compacted.error());
  return true;
}

void set_journal_listener(std::function<void()> listener) {
  std::unique_lock hold(live_mutex);
  journal_listener = std::move(listener);
}

}  // namespace orvane::history
