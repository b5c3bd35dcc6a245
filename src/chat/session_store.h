#pragma once
// The one stored chat conversation, "chat_sessions/current.json" under the
// configuration folder: loaded with the repairs older files need, saved
// atomically, deleted. Every write of the file (saves, the write-back of a
// repaired load, moving an unreadable file aside) goes through the store's
// one lock, so an older load never replaces a newer save. The store keeps
// the session it last read or wrote beside each message's part of the file:
// while the file on disk is still that one, a load is a copy and a save
// writes again only the messages that changed.
//
// The chat turn's own saves are queued: such a save compares only the
// messages after those its `ChatSessionBaseline` says are untouched, and
// returns once the session's text is ready, with the save's result still
// to come; the store's writer thread then replaces the file atomically
// (temporary file, sync, rename), in the order the saves came, a newer save
// of a folder taking the place of one not yet begun (both then get its
// result). Loads see the newest save at once, and every other use of the
// file waits for the writes queued before it. The turn may give its session
// back after its last save, for the next load. Blocking file work: call it
// from the blocking pool. Any thread.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "chat/records.h"
#include "chat/session_file_text.h"
#include "core/clock.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::chat {

// "chat_sessions/current.json" under `config_dir`.
std::filesystem::path chat_session_file(const std::filesystem::path& config_dir);

// Removes the temporary files that a save cut short (a killed process) left
// in "chat_sessions". Start-up, before anything can save the chat. Returns how
// many were removed.
std::size_t remove_stale_chat_session_temp_files(const std::filesystem::path& config_dir);

// What a caller keeping its session between saves knows of it: the store's
// load or save it last matched, and how many of its first messages it has
// not changed since (lowered by the caller when it changes one of them).
struct ChatSessionBaseline {
  std::uint64_t generation = 0;  // 0: none
  std::size_t unchanged_messages = 0;
};

// A queued save's own result, ready once its file is written (or has failed).
using PendingChatSessionSave = std::shared_future<Result<void>>;

class ChatSessionStore {
 public:
  explicit ChatSessionStore(const core::Clock& clock = core::system_clock());
  ChatSessionStore(const ChatSessionStore&) = delete;
  ChatSessionStore& operator=(const ChatSessionStore&) = delete;
  // Writes what is still queued first.
  ~ChatSessionStore();

  // Never fails: a missing, unreadable or undecodable file gives a new empty
  // session (the last two logged and the file kept aside before the next save).
  // `baseline`, when given, is set to the session returned.
  ChatSession load_current_chat_session(const std::filesystem::path& config_dir,
                                        ChatSessionBaseline* baseline = nullptr);
  // The session cleaned and written; the value passed in is not changed.
  Result<void> persist_chat_session(const std::filesystem::path& config_dir, const ChatSession& session);
  // The same save queued: `baseline`, while still the store's, spares
  // comparing the unchanged messages; it is then set to the session saved.
  PendingChatSessionSave queue_chat_session_save(const std::filesystem::path& config_dir, const ChatSession& session,
                                       ChatSessionBaseline& baseline);
  // A session given back whole after its last save: when `baseline` is still
  // the store's and covers all its messages, the next load returns it
  // instead of a copy. Otherwise it is dropped.
  void keep_for_next_load(const std::filesystem::path& config_dir, ChatSession session,
                          const ChatSessionBaseline& baseline);
  // The value written as it is: 2-space pretty, sorted keys, no final line feed.
  Result<void> write_chat_session_file(const std::filesystem::path& config_dir, const orvane::json::Value& session);
  // Succeeds when there is no file.
  Result<void> delete_chat_session_file(const std::filesystem::path& config_dir);
  // Blocks until every save made so far is on disk or has failed.
  void wait_for_saves();

  const core::Clock& clock() const { return clock_; }

  // Which file on disk a load read: a save in between gives another identity.
  struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const FileStamp&) const = default;
  };

 private:
  // The session as the file last read or written holds it, or as the
  // queued write of save `generation` will write it.
  struct KnownFile {
    std::filesystem::path config_dir;
    std::optional<FileStamp> stamp;  // none until the queued write is done
    ChatSession shell;               // without its messages
    std::vector<StoredMessageText> messages;  // their texts once saved
    std::uint64_t generation = 0;
    std::optional<ChatSession> spare{};  // the whole session as a load gives it, given back
    std::vector<MessageText> joined{};  // the messages' texts, joined by the block
    bool texts_written = false;
    bool some_cleaned = false;  // a message may have a cleaned form (`stored`)
  };
  // A save's file text, in pieces, for the writer thread.
  struct QueuedWrite {
    std::filesystem::path config_dir;
    std::string shell_text;
    std::vector<MessageText> message_pieces;
    std::uint64_t generation = 0;
    std::vector<std::promise<Result<void>>> waiters{};  // this save's, and those it took the place of
  };

  Result<void> write_locked(std::unique_lock<std::mutex>& lock, const std::filesystem::path& config_dir,
                            const orvane::json::Value& session);
  Result<void> write_bytes_locked(std::unique_lock<std::mutex>& lock, const std::filesystem::path& config_dir,
                                  std::string_view bytes);
  PendingChatSessionSave save(const std::filesystem::path& config_dir, const ChatSession& session,
                              ChatSessionBaseline* baseline);
  Result<void> persist_whole(const std::filesystem::path& config_dir, const ChatSession& session);
  std::optional<ChatSession> known_session_locked(const std::filesystem::path& config_dir);
  // How many first messages of `session` the store may take as it holds them.
  std::size_t unchanged_messages_locked(const std::filesystem::path& config_dir, const ChatSession& session,
                                        const ChatSessionBaseline* baseline) const;
  // `baseline` (when given) set to what the store now holds of `config_dir`:
  // call only when that is the caller's session.
  void set_baseline_locked(ChatSessionBaseline* baseline, const std::filesystem::path& config_dir) const;
  void keep_unreadable_aside_locked(std::unique_lock<std::mutex>& lock, const std::filesystem::path& config_dir);
  void remember_unreadable(const std::filesystem::path& config_dir, const FileStamp& stamp);
  // Waits until no write of `config_dir` is queued or running.
  void settle_writes_locked(std::unique_lock<std::mutex>& lock, const std::filesystem::path& config_dir);
  PendingChatSessionSave queue_write_locked(QueuedWrite write);
  void run_writer();

  const core::Clock& clock_;
  std::mutex lock_;
  std::condition_variable writes_changed_;
  // The file the last load could not read, until it is moved aside.
  std::optional<std::pair<std::filesystem::path, FileStamp>> unreadable_;
  std::optional<KnownFile> known_;
  std::uint64_t last_generation_ = 0;
  std::vector<QueuedWrite> queued_;  // oldest first, one per folder
  std::optional<std::filesystem::path> writing_;  // the folder the writer is writing
  bool stopping_ = false;
  std::thread writer_;  // started by the first queued save
};

}  // namespace orvane::chat
