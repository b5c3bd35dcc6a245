/*
 * Keeps one conversation per configuration folder in memory and on disk, with one mutex guarding
 * the remembered session, the write queue and the note of an unreadable file. A load returns the
 * remembered session while its stamp matches the disk, and otherwise reads, repairs and remembers
 * the file. A save brings the kept message texts up to date, makes them the remembered session,
 * then writes at once or hands the pieces to the writer thread. Generations tie a finished write
 * and a caller's baseline to the remembered session they belong to. Methods ending in "_locked"
 * need the mutex held, and some release it while waiting.
 */
#include "chat/session_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <iterator>
#include <string>
#include <vector>

#include "chat/log_target.h"
#include "chat/records_json.h"
#include "chat/session_file_text.h"
#include "chat/stored_session_repairs.h"
#include "core/atomic_file.h"
#include "core/runtime/thread_name.h"
#include "core/read_file.h"
#include "core/system_error.h"
#include "log/log.h"

namespace orvane::chat {

namespace session_store {

namespace fs = std::filesystem;
using orvane::json::Value;
using FileStamp = ChatSessionStore::FileStamp;

constexpr std::string_view kFolder = "chat_sessions";
constexpr std::string_view kFileName = "current.json";
constexpr std::string_view kUnreadablePrefix = "current.json.unreadable-";
// Counts the copy just moved aside as well, since the folder is listed after the rename.
constexpr std::size_t kUnreadableKept = 3;

// The seconds are widened before the multiplication, so the product is formed in 64 bits: 2 s and
// 5 ns give 2,000,000,005.
std::int64_t nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

// Size and modification time stand beside device and inode because a file system may give a freed
// inode number to a new file.
FileStamp stamp_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_size), nanoseconds(info.st_mtim)};
}

// None when the file cannot be examined. An empty optional compares unequal to a stamp, so callers
// treat a vanished file as a changed one without a separate test.
std::optional<FileStamp> stamp_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return stamp_of(info);
}

struct ReadFile {
  std::string bytes;
  FileStamp stamp;
};

// The bytes and the identity of the file they came from (taken on the open
// descriptor, so a save renaming a new file in meanwhile cannot mix the two).
std::optional<ReadFile> read_with_stamp(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<ReadFile> out;
  // A directory or other special file gives no result, like a failed read. Both leave `out` empty
  // and still reach the one close below.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    if (auto bytes = core::read_fd_bytes(fd)) out = ReadFile{std::move(*bytes), stamp_of(info)};
  }
  ::close(fd);
  return out;
}

std::string step_message(const core::AtomicWriteError& error) {
  switch (error.step) {
    case core::AtomicWriteStep::no_parent:
      return "创建 chat_sessions 目录失败: " + error.system_text;
    case core::AtomicWriteStep::create_temp:
      return "创建会话临时文件失败: " + error.system_text;
    case core::AtomicWriteStep::write:
      return "写入会话临时文件失败: " + error.system_text;
    case core::AtomicWriteStep::sync:
      return "同步会话临时文件失败: " + error.system_text;
    case core::AtomicWriteStep::replace:
      return "替换 current.json 失败: " + error.system_text;
  }
  // Reached only by a step value outside the cases above; the system's text is then returned
  // without a prefix.
  return error.system_text;
}

Result<void> create_folder(const fs::path& folder) {
  std::error_code error;
  // A folder that exists already is no error here, so every write can call this first.
  fs::create_directories(folder, error);
  if (error) return fail("创建 chat_sessions 目录失败: " + core::system_error_text(error));
  return {};
}

// The kept-aside files of `folder`, oldest first.
std::vector<std::pair<std::int64_t, fs::path>> unreadable_copies(const fs::path& folder) {
  std::vector<std::pair<std::int64_t, fs::path>> copies;
  std::error_code error;
  // A folder that cannot be opened gives an end iterator, and so an empty list.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kUnreadablePrefix)) continue;
    const std::string_view digits = std::string_view(name).substr(kUnreadablePrefix.size());
    std::int64_t ms = 0;
    const auto [end, parsed] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
    // The whole suffix has to be a number: "current.json.unreadable-12x" stops at the "x" and is
    // left out, and so is a name with nothing after the prefix. Files that do not match are
    // therefore not candidates for removal.
    if (parsed == std::errc() && end == digits.data() + digits.size()) copies.emplace_back(ms, entry.path());
  }
  // Sorted by the number, not the name: 999 comes before 1000, where text order would put "1000"
  // first.
  std::sort(copies.begin(), copies.end());
  return copies;
}


// The folder made when missing, then `bytes` written to a temporary file,
// synced and renamed onto "current.json".
Result<void> write_session_file(const fs::path& config_dir, std::string_view bytes) {
  if (auto folder = create_folder(config_dir / kFolder); !folder) return folder;
  auto staged = core::stage_file(chat_session_file(config_dir), bytes);  // ".current.XXXXXX.tmp"
  if (!staged) return fail(step_message(staged.error()));
  // Until this rename "current.json" still has its old content, so a failure while staging leaves
  // the previous session in place.
  if (auto replaced = std::move(*staged).commit_replace(); !replaced) return fail(step_message(replaced.error()));
  return {};
}

// The session read straight into its records when the file needs none of
// the repairs, as nearly every file does: no JSON tree to build, copy and
// compare. None when it might need one or does not read that way; the tree
// then repairs it and reports what fails.
std::optional<ChatSession> read_needing_no_repair(std::string_view bytes) {
  // Only the key itself, or a string of just that text, matches with its quotes.
  if (bytes.find("\"pending_destructive_confirmation\"") != std::string_view::npos) return std::nullopt;
  // A failure is not logged here, because the caller parses the same bytes again as a tree and
  // reports from there.
  auto session = orvane::json::read_text<ChatSession>(bytes);
  if (!session) return std::nullopt;
  for (const ChatMessage& message : session->messages) {
    for (const ContentBlock& block : message.content) {
      const auto* call = std::get_if<ToolUseBlock>(&block);
      // The retired tool sends the file to the tree whatever its input; the redacted tool does so
      // only when its input is an object.
      if (call && (call->name == kRetiredChatTool || (call->name == kRedactedInputTool && call->input.is_object())))
        return std::nullopt;
    }
  }
  return std::move(*session);
}

// A result that is there at once.
PendingChatSessionSave settled(Result<void> result) {
  std::promise<Result<void>> done;
  done.set_value(std::move(result));
  // The shared state outlives the local promise, so the future stays usable after this returns.
  return done.get_future().share();
}

// Earlier versions staged as ".tmp" and six letters or digits.
bool is_legacy_temp_name(std::string_view name) {
  // Four characters of ".tmp" and six more make 10: ".tmpAb12Z9" matches, ".tmpAb12Z" does not.
  // The characters are taken as unsigned because `isalnum` is undefined for negative values.
  return name.size() == 10 && name.starts_with(".tmp") &&
         std::all_of(name.begin() + 4, name.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace session_store

std::size_t remove_stale_chat_session_temp_files(const std::filesystem::path& config_dir) {
  namespace fs = std::filesystem;
  const fs::path folder = config_dir / session_store::kFolder;
  std::size_t removed = core::remove_stale_temp_files(folder, "current");
  std::error_code error;
  // A missing folder sets `error` and ends the loop before its first pass. Entries have their own
  // error variable, so one that cannot be examined or removed does not stop the walk.
  for (fs::directory_iterator entries(folder, error), end; !error && entries != end; entries.increment(error)) {
    std::error_code entry_error;
    // `symlink_status` looks at the entry itself, so a symbolic link with such a name is left
    // alone.
    if (!session_store::is_legacy_temp_name(entries->path().filename().string()) ||
        entries->symlink_status(entry_error).type() != fs::file_type::regular) {
      continue;
    }
    if (fs::remove(entries->path(), entry_error)) ++removed;
  }
  return removed;
}

std::filesystem::path chat_session_file(const std::filesystem::path& config_dir) {
  return config_dir / session_store::kFolder / session_store::kFileName;
}

// The clock is held by reference and has to outlive the store.
ChatSessionStore::ChatSessionStore(const core::Clock& clock) : clock_(clock) {}

ChatSessionStore::~ChatSessionStore() {
  {
    std::lock_guard lock(lock_);
    // Set under the lock so that the writer cannot miss it between testing its condition and going
    // to sleep.
    stopping_ = true;
  }
  writes_changed_.notify_all();
  // Joined with the lock released, because the writer needs it to finish. It returns only once the
  // queue is empty, so this can take as long as the remaining writes.
  if (writer_.joinable()) writer_.join();
}

void ChatSessionStore::remember_unreadable(const std::filesystem::path& config_dir, const FileStamp& stamp) {
  std::lock_guard lock(lock_);
  // One note is kept for the whole store: a later unreadable file, of this folder or another,
  // takes the place of the earlier one.
  unreadable_.emplace(config_dir, stamp);
}

ChatSession ChatSessionStore::load_current_chat_session(const std::filesystem::path& config_dir,
                                                        ChatSessionBaseline* baseline) {
  using namespace session_store;
  {
    std::unique_lock lock(lock_);
    if (baseline) *baseline = {};
    // Tried before waiting for writes, so a session whose save is still queued is returned without
    // touching the disk.
    if (auto known = known_session_locked(config_dir)) {
      set_baseline_locked(baseline, config_dir);
      return std::move(*known);
    }
    // Nothing remembered fits, so the disk must be read, and only after the queued writes have
    // reached it.
    settle_writes_locked(lock, config_dir);
  }
  const fs::path path = chat_session_file(config_dir);
  auto file = read_with_stamp(path);
  if (!file) return new_chat_session(clock_);
  if (!orvane::json::is_valid_utf8(file->bytes)) {
    remember_unreadable(config_dir, file->stamp);
    return new_chat_session(clock_);
  }
  // Emptied below when the disk may not hold the session about to be returned; such a session is
  // handed out but not remembered, and the baseline stays at generation 0.
  std::optional<FileStamp> holds_repaired = file->stamp;  // the file on disk that holds what was read
  std::optional<ChatSession> session = read_needing_no_repair(file->bytes);
  if (!session) {
    auto parsed = orvane::json::parse(file->bytes);
    if (!parsed) {
      log::warn(kLogTarget, "[Chat] Failed to parse current.json; falling back to empty session: {} (path: {})",
                parsed.error(), path.string());
      remember_unreadable(config_dir, file->stamp);
      return new_chat_session(clock_);
    }
    // The parsed tree is kept beside the repaired one, because comparing them decides whether the
    // file needs writing back.
    Value repaired = *parsed;
    drop_pending_destructive_confirmation(repaired);
    sanitize_chat_session(repaired);
    redact_stored_tool_inputs(repaired);
    if (repaired != *parsed) {
      // Written back only over the file that was read: a save since then holds newer content.
      std::unique_lock lock(lock_);
      // Reading and repairing ran without the lock, so a save may have been queued meanwhile. It
      // has to land before the stamp comparison, which then sees its file and skips the
      // write-back.
      settle_writes_locked(lock, config_dir);
      holds_repaired.reset();
      if (stamp_of(path) == file->stamp) {
        if (auto written = write_locked(lock, config_dir, repaired); !written) {
          log::warn(kLogTarget, "[Chat] Failed to persist redaction of sensitive legacy tool data: {}",
                    written.error());
        } else {
          // The write-back made a new file, so the stamp of the one first read no longer fits.
          holds_repaired = stamp_of(path);
        }
      }
    }
    auto decoded = orvane::json::read_value<ChatSession>(repaired);
    if (!decoded) {
      log::warn(kLogTarget, "[Chat] Failed to decode current.json; falling back to empty session: {} (path: {})",
                decoded.error(), path.string());
      if (auto stamp = stamp_of(path)) remember_unreadable(config_dir, *stamp);
      return new_chat_session(clock_);
    }
    session = std::move(*decoded);
  }
  std::unique_lock lock(lock_);
  settle_writes_locked(lock, config_dir);  // a save queued meanwhile is newer than this file
  // Remembered only if the disk still has exactly the file this session came from; otherwise an
  // older session could hide a newer file from later loads.
  if (holds_repaired && stamp_of(path) == *holds_repaired) {
    std::vector<StoredMessageText> messages;
    messages.reserve(session->messages.size());
    // The entries get no text yet and `texts_written` stays false, so the first save after a load
    // writes every message's text.
    for (const ChatMessage& message : session->messages) messages.push_back({.written = message});
    ChatSession shell = *session;
    shell.messages.clear();
    known_ = KnownFile{.config_dir = config_dir,
                       .stamp = *holds_repaired,
                       .shell = std::move(shell),
                       .messages = std::move(messages),
                       .generation = ++last_generation_};
    set_baseline_locked(baseline, config_dir);
  }
  return std::move(*session);
}

std::optional<ChatSession> ChatSessionStore::known_session_locked(const std::filesystem::path& config_dir) {
  if (!known_ || known_->config_dir != config_dir) return std::nullopt;
  // Without a stamp, as while the save is still queued, the disk is not compared: it may hold the
  // older file until the writer is done.
  if (known_->stamp && session_store::stamp_of(chat_session_file(config_dir)) != *known_->stamp) {
    known_.reset();  // written by someone else since
    return std::nullopt;
  }
  // Handed out once: the first load after it was given back takes it by move, and the next one
  // builds a copy from the shell and the messages.
  if (known_->spare) {
    ChatSession spare = std::move(*known_->spare);
    known_->spare.reset();
    return spare;
  }
  ChatSession session = known_->shell;
  session.messages.reserve(known_->messages.size());
  for (const StoredMessageText& message : known_->messages) session.messages.push_back(message.as_loaded());
  return session;
}

std::size_t ChatSessionStore::unchanged_messages_locked(const std::filesystem::path& config_dir,
                                                        const ChatSession& session,
                                                        const ChatSessionBaseline* baseline) const {
  // Returning 0 is the cautious answer: each message is compared, which costs time but does not
  // change the result. Entries that came from a load have no texts yet and so cannot be skipped
  // either.
  if (!baseline || baseline->generation == 0 || !known_ || known_->config_dir != config_dir ||
      known_->generation != baseline->generation || !known_->texts_written) {
    return 0;
  }
  // The smallest count bounds both lists: a baseline of 10 with 12 messages held and 11 in the
  // session gives 10.
  return std::min({baseline->unchanged_messages, known_->messages.size(), session.messages.size()});
}

void ChatSessionStore::set_baseline_locked(ChatSessionBaseline* baseline,
                                           const std::filesystem::path& config_dir) const {
  if (!baseline) return;
  *baseline = known_ && known_->config_dir == config_dir
                  ? ChatSessionBaseline{known_->generation, known_->messages.size()}
                  : ChatSessionBaseline{};
}

Result<void> ChatSessionStore::persist_chat_session(const std::filesystem::path& config_dir,
                                                    const ChatSession& session) {
  // The future is ready already, since a save without a baseline does its writing before it
  // returns.
  return save(config_dir, session, nullptr).get();
}

PendingChatSessionSave ChatSessionStore::queue_chat_session_save(const std::filesystem::path& config_dir,
                                                                 const ChatSession& session,
                                                                 ChatSessionBaseline& baseline) {
  return save(config_dir, session, &baseline);
}

// Queued when there is a baseline, else written at once.
PendingChatSessionSave ChatSessionStore::save(const std::filesystem::path& config_dir, const ChatSession& session,
                                              ChatSessionBaseline* baseline) {
  // The shell is built, written and decoded before the lock is taken. Decoding it from the cleaned
  // value makes the remembered shell what a load of the file would give.
  const orvane::json::Value shell = session_shell_value(session);
  std::string shell_text = orvane::json::write_pretty(shell);
  auto shell_session = orvane::json::read_value<ChatSession>(shell);
  std::unique_lock lock(lock_);
  // Written at once after the writes queued before it; from here on the lock stays held,
  // so saves keep the order in which they came.
  if (!baseline) settle_writes_locked(lock, config_dir);
  // Done here because the writer thread does not move unreadable files aside itself. It has to
  // come before this save is queued, as it waits for the folder's writes and would otherwise wait
  // for this one.
  keep_unreadable_aside_locked(lock, config_dir);
  // The messages the store holds carry no retired calls: a session with them is written whole.
  const std::size_t unchanged = unchanged_messages_locked(config_dir, session, baseline);
  const bool whole = holds_retired_tool_calls(session.messages, unchanged);
  if (whole || !has_message_list(shell_text) || !shell_session) {
    // Writing whole takes the lock again further down, and the mutex is not recursive. That path
    // forgets the remembered session, so the baseline is cleared, and the result is ready on
    // return even for a caller that asked for queueing.
    lock.unlock();
    if (!whole) log::error(kLogTarget, "[Chat] the session's text has no message list to fill; writing it whole");
    if (baseline) *baseline = {};
    return session_store::settled(persist_whole(config_dir, session));
  }
  std::vector<StoredMessageText> messages;
  std::vector<MessageText> joined;
  bool some_cleaned = false;
  // Kept texts are reused only for the same folder. For another one both lists start empty and
  // every message is written.
  if (known_ && known_->config_dir == config_dir) {
    messages = std::move(known_->messages);
    joined = std::move(known_->joined);
    some_cleaned = known_->some_cleaned;
  }
  // Its messages and pieces have just been moved out, so it must not stay visible in that state.
  known_.reset();
  // With 600 messages written and one appended, the first place written is 600. The blocks 0-255
  // and 256-511 stay joined, and the file is made of those two pieces and the 89 texts after them.
  const std::size_t first_written = update_stored_message_texts(messages, session.messages, unchanged);
  update_joined_texts(joined, messages, first_written);
  // Only the part from the first written place is searched, since the carried flag answers for the
  // rest. The flag may stay set after the last cleaned message is gone, which costs a pass later
  // but changes no result.
  some_cleaned = some_cleaned || std::any_of(messages.begin() + static_cast<std::ptrdiff_t>(first_written),
                                             messages.end(), [](const StoredMessageText& m) { return m.stored != nullptr; });
  QueuedWrite write{config_dir, std::move(shell_text), message_pieces(joined, messages), ++last_generation_};
  known_ = KnownFile{.config_dir = config_dir,
                     .stamp = std::nullopt,
                     .shell = std::move(*shell_session),
                     .messages = std::move(messages),
                     .generation = write.generation,
                     .joined = std::move(joined),
                     .texts_written = true,
                     .some_cleaned = some_cleaned};
  if (baseline) {
    // The remembered session is in place before the write is queued, and the lock is held
    // throughout, so the writer finds the matching generation when it finishes.
    PendingChatSessionSave pending = queue_write_locked(std::move(write));
    set_baseline_locked(baseline, config_dir);
    return pending;
  }
  auto written = write_bytes_locked(lock, config_dir, session_file_bytes(write.shell_text, write.message_pieces));
  if (known_ && known_->generation == write.generation) {
    if (written) {
      known_->stamp = session_store::stamp_of(chat_session_file(config_dir));
    } else {
      // The kept texts go with it, so the next save writes all messages again.
      known_.reset();  // the file on disk is what a load gives
    }
  }
  return session_store::settled(std::move(written));
}

void ChatSessionStore::keep_for_next_load(const std::filesystem::path& config_dir, ChatSession session,
                                          const ChatSessionBaseline& baseline) {
  std::unique_lock lock(lock_);
  // The contents are not compared; the caller's count is relied on. A baseline lowered to 4 for a
  // session of 5 messages fails the test, and the session is dropped.
  if (!known_ || known_->config_dir != config_dir || known_->generation != baseline.generation ||
      baseline.unchanged_messages != session.messages.size() || known_->messages.size() != session.messages.size()) {
    lock.unlock();  // dropped outside the lock
    return;
  }
  // A load gives the messages as the file holds them: cleaned where the cleaning changed them.
  for (std::size_t i = 0; known_->some_cleaned && i < session.messages.size(); ++i) {
    if (const auto& stored = known_->messages[i].stored) session.messages[i] = *stored;
  }
  known_->spare = std::move(session);
}

Result<void> ChatSessionStore::persist_whole(const std::filesystem::path& config_dir, const ChatSession& session) {
  // The repairs work on a value made from the session, with the same three steps in the same order
  // as a load. This runs without the lock, which the write below takes.
  orvane::json::Value value = orvane::json::write_value(session);
  drop_pending_destructive_confirmation(value);
  sanitize_chat_session(value);
  redact_stored_tool_inputs(value);
  return write_chat_session_file(config_dir, value);
}

Result<void> ChatSessionStore::write_chat_session_file(const std::filesystem::path& config_dir,
                                                       const orvane::json::Value& session) {
  std::unique_lock lock(lock_);
  return write_locked(lock, config_dir, session);
}

Result<void> ChatSessionStore::write_locked(std::unique_lock<std::mutex>& lock, const std::filesystem::path& config_dir,
                                            const orvane::json::Value& session) {
  // Waiting comes first, because a save arriving during the wait could set the remembered session
  // again after it was cleared.
  settle_writes_locked(lock, config_dir);
  // A value written directly has no message texts to go with it, so the next load reads the file.
  known_.reset();
  return write_bytes_locked(lock, config_dir, orvane::json::write_pretty(session));
}

Result<void> ChatSessionStore::write_bytes_locked(std::unique_lock<std::mutex>& lock,
                                                  const std::filesystem::path& config_dir, std::string_view bytes) {
  // The writer thread works with the lock released, so holding the lock alone does not keep two
  // writes of one file apart. From here the lock is held through the disk work.
  settle_writes_locked(lock, config_dir);
  keep_unreadable_aside_locked(lock, config_dir);
  return session_store::write_session_file(config_dir, bytes);
}

void ChatSessionStore::settle_writes_locked(std::unique_lock<std::mutex>& lock,
                                            const std::filesystem::path& config_dir) {
  // The wait releases the lock, so callers must test shared state again afterwards. Writes of
  // other folders do not hold it up: an empty `writing_` compares unequal to any path.
  writes_changed_.wait(lock, [&] {
    const bool queued = std::ranges::any_of(queued_, [&](const QueuedWrite& write) { return write.config_dir == config_dir; });
    return !queued && writing_ != config_dir;
  });
}

PendingChatSessionSave ChatSessionStore::queue_write_locked(QueuedWrite write) {
  write.waiters.emplace_back();
  PendingChatSessionSave pending = write.waiters.back().get_future().share();
  // A write the writer has already taken is no longer in the queue, so it runs to its end and this
  // save follows it. A replaced entry keeps its place among the other folders.
  auto same_folder = std::ranges::find_if(queued_, [&](const QueuedWrite& queued) { return queued.config_dir == write.config_dir; });
  if (same_folder != queued_.end()) {
    // Not begun yet: the newer save writes all of it, and its result is the older one's too.
    std::ranges::move(same_folder->waiters, std::back_inserter(write.waiters));
    *same_folder = std::move(write);
  } else {
    queued_.push_back(std::move(write));
  }
  // Started with the lock held; the new thread waits for it until the caller lets go.
  if (!writer_.joinable()) writer_ = std::thread([this] { run_writer(); });
  // The writer and the callers waiting for a folder share one condition variable, so waking a
  // single thread could wake the wrong one.
  writes_changed_.notify_all();
  return pending;
}

void ChatSessionStore::run_writer() {
  core::runtime::set_current_thread_name("chat-session-save");
  std::unique_lock lock(lock_);
  for (;;) {
    writes_changed_.wait(lock, [&] { return !queued_.empty() || stopping_; });
    // Stopping alone does not end the loop: with writes still queued the wait returns at once and
    // the next one is taken.
    if (queued_.empty()) return;
    QueuedWrite write = std::move(queued_.front());
    queued_.erase(queued_.begin());
    // Set in the same locked stretch that empties the queue entry, so a waiting caller cannot find
    // the folder idle between the two.
    writing_ = write.config_dir;
    // Loads and newer saves go on during the disk work; the write has its own shell text and
    // shared message texts, which later saves do not alter.
    lock.unlock();
    Result<void> written = session_store::write_session_file(
        write.config_dir, session_file_bytes(write.shell_text, write.message_pieces));
    // Taken while `writing_` still names the folder, so the store's other writes of this file are
    // held back and the stamp belongs to the file just written.
    const auto stamp = written ? session_store::stamp_of(chat_session_file(write.config_dir)) : std::nullopt;
    write.message_pieces.clear();
    lock.lock();
    writing_.reset();
    // If generation 7 was being written while save 8 came in, the remembered session is 8's. It
    // stays without a stamp until its own write is done, and a failure of 7 does not discard it.
    if (known_ && known_->generation == write.generation) {
      if (written) {
        known_->stamp = stamp;
      } else {
        known_.reset();  // the file on disk is what a load gives
      }
    }
    // The saves this write replaced get the same result. The lock is still held, so when
    // `wait_for_saves` returns their futures are ready.
    for (auto& waiter : write.waiters) waiter.set_value(written);
    writes_changed_.notify_all();
  }
}

void ChatSessionStore::wait_for_saves() {
  std::unique_lock lock(lock_);
  // Both are tested because the writer takes an entry out of the queue before writing it.
  writes_changed_.wait(lock, [&] { return queued_.empty() && !writing_; });
}

void ChatSessionStore::keep_unreadable_aside_locked(std::unique_lock<std::mutex>& lock,
                                                    const std::filesystem::path& config_dir) {
  using namespace session_store;
  if (!unreadable_ || unreadable_->first != config_dir) return;
  const auto stamp = unreadable_->second;
  // Cleared before the wait, which can release the lock, so a second caller does not handle the
  // same file. A rename that fails below is therefore not tried again until a load notes the file
  // anew.
  unreadable_.reset();
  settle_writes_locked(lock, config_dir);
  const fs::path path = chat_session_file(config_dir);
  if (stamp_of(path) != stamp) return;  // replaced or gone since it was read
  const fs::path aside =
      path.parent_path() / (std::string(kUnreadablePrefix) + std::to_string(unix_ms(clock_)));
  // Renamed within its folder, so the unreadable bytes are kept without being copied.
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    log::warn(kLogTarget, "[Chat] Failed to keep unreadable current.json aside: {}", core::system_error_text(errno));
    return;
  }
  log::warn(kLogTarget, "[Chat] Kept unreadable current.json aside as {}", aside.string());
  auto copies = unreadable_copies(path.parent_path());
  // Written as an addition because the sizes are unsigned: with 2 copies, 2 - 3 would wrap to a
  // huge number. With 5 copies, indexes 0 and 1, the oldest, are removed and three stay.
  for (std::size_t i = 0; i + kUnreadableKept < copies.size(); ++i) {
    std::error_code ignored;
    fs::remove(copies[i].second, ignored);
  }
}

Result<void> ChatSessionStore::delete_chat_session_file(const std::filesystem::path& config_dir) {
  std::unique_lock lock(lock_);
  settle_writes_locked(lock, config_dir);
  // Forgotten so that the next load cannot return the deleted session from memory.
  known_.reset();
  // An unreadable file is moved aside instead of deleted. The check below then finds nothing at
  // the path, and the deletion counts as done.
  keep_unreadable_aside_locked(lock, config_dir);
  const auto path = chat_session_file(config_dir);
  struct stat info {};
  // `lstat` examines a symbolic link itself, which is also what `unlink` removes, so a link whose
  // target is gone is still deleted.
  if (::lstat(path.c_str(), &info) != 0) return {};
  if (::unlink(path.c_str()) != 0) return fail("删除 current.json 失败: " + core::system_error_text(errno));
  return {};
}

}  // namespace orvane::chat
