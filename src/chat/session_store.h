#pragma once
// The one stored chat conversation, "chat_sessions/current.json" under the
// configuration folder: loaded with the repairs older files need, saved
// atomically, deleted. Every write of the file (saves, the write-back of a
// repaired load, moving an unreadable file aside) goes through the store's
// one lock, so an older load never replaces a newer save. The store keeps
// the session it last read or wrote beside each message's part of the file:
// while the file on disk is still that one, a load is a copy and a save
// writes again only the messages that changed. Blocking file work: call it
// from the blocking pool. Any thread.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "chat/records.h"
#include "chat/session_file_text.h"
#include "core/clock.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::chat {

// "chat_sessions/current.json" under `config_dir`.
std::filesystem::path chat_session_file(const std::filesystem::path& config_dir);

class ChatSessionStore {
 public:
  explicit ChatSessionStore(const core::Clock& clock = core::system_clock());
  ChatSessionStore(const ChatSessionStore&) = delete;
  ChatSessionStore& operator=(const ChatSessionStore&) = delete;

  // Never fails: a missing, unreadable or undecodable file gives a new empty
  // session (the last two logged and the file kept aside before the next save).
  ChatSession load_current_chat_session(const std::filesystem::path& config_dir);
  // The session cleaned and written; the value passed in is not changed.
  Result<void> persist_chat_session(const std::filesystem::path& config_dir, const ChatSession& session);
  // The value written as it is: 2-space pretty, sorted keys, no final line feed.
  Result<void> write_chat_session_file(const std::filesystem::path& config_dir, const orvane::json::Value& session);
  // Succeeds when there is no file.
  Result<void> delete_chat_session_file(const std::filesystem::path& config_dir);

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
  // The session as the file last read or written holds it.
  struct KnownFile {
    std::filesystem::path config_dir;
    FileStamp stamp;
    ChatSession shell;  // without its messages
    std::vector<StoredMessageText> messages;
  };

  Result<void> write_locked(const std::filesystem::path& config_dir, const orvane::json::Value& session);
  Result<void> write_bytes_locked(const std::filesystem::path& config_dir, std::string_view bytes);
  Result<void> persist_whole(const std::filesystem::path& config_dir, const ChatSession& session);
  std::optional<ChatSession> known_session_locked(const std::filesystem::path& config_dir);
  void remember_file_locked(const std::filesystem::path& config_dir, const FileStamp& stamp, ChatSession shell,
                            std::vector<StoredMessageText> messages);
  void keep_unreadable_aside_locked(const std::filesystem::path& config_dir);
  void remember_unreadable(const std::filesystem::path& config_dir, const FileStamp& stamp);

  const core::Clock& clock_;
  std::mutex lock_;
  // The file the last load could not read, until it is moved aside.
  std::optional<std::pair<std::filesystem::path, FileStamp>> unreadable_;
  std::optional<KnownFile> known_;
};

}  // namespace orvane::chat
