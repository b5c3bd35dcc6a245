#include "chat/session_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <vector>

#include "chat/log_target.h"
#include "chat/records_json.h"
#include "chat/session_file_text.h"
#include "chat/stored_session_repairs.h"
#include "core/atomic_file.h"
#include "core/random.h"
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
constexpr std::size_t kUnreadableKept = 3;

std::int64_t nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

FileStamp stamp_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_size), nanoseconds(info.st_mtim)};
}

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
  return error.system_text;
}

Result<void> create_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("创建 chat_sessions 目录失败: " + core::system_error_text(error));
  return {};
}

// The kept-aside files of `folder`, oldest first.
std::vector<std::pair<std::int64_t, fs::path>> unreadable_copies(const fs::path& folder) {
  std::vector<std::pair<std::int64_t, fs::path>> copies;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kUnreadablePrefix)) continue;
    const std::string_view digits = std::string_view(name).substr(kUnreadablePrefix.size());
    std::int64_t ms = 0;
    const auto [end, parsed] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
    if (parsed == std::errc() && end == digits.data() + digits.size()) copies.emplace_back(ms, entry.path());
  }
  std::sort(copies.begin(), copies.end());
  return copies;
}

}  // namespace session_store

std::filesystem::path chat_session_file(const std::filesystem::path& config_dir) {
  return config_dir / session_store::kFolder / session_store::kFileName;
}

ChatSessionStore::ChatSessionStore(const core::Clock& clock) : clock_(clock) {}

void ChatSessionStore::remember_unreadable(const std::filesystem::path& config_dir, const FileStamp& stamp) {
  std::lock_guard lock(lock_);
  unreadable_.emplace(config_dir, stamp);
}

ChatSession ChatSessionStore::load_current_chat_session(const std::filesystem::path& config_dir) {
  using namespace session_store;
  {
    std::lock_guard lock(lock_);
    if (auto known = known_session_locked(config_dir)) return std::move(*known);
  }
  const fs::path path = chat_session_file(config_dir);
  auto file = read_with_stamp(path);
  if (!file) return new_chat_session(clock_);
  if (!orvane::json::is_valid_utf8(file->bytes)) {
    remember_unreadable(config_dir, file->stamp);
    return new_chat_session(clock_);
  }
  auto parsed = orvane::json::parse(file->bytes);
  if (!parsed) {
    log::warn(kLogTarget, "[Chat] Failed to parse current.json; falling back to empty session: {} (path: {})",
              parsed.error(), path.string());
    remember_unreadable(config_dir, file->stamp);
    return new_chat_session(clock_);
  }
  Value repaired = *parsed;
  drop_pending_destructive_confirmation(repaired);
  sanitize_chat_session(repaired);
  redact_stored_tool_inputs(repaired);
  std::optional<FileStamp> holds_repaired = file->stamp;  // the file on disk that holds `repaired`
  if (repaired != *parsed) {
    // Written back only over the file that was read: a save since then holds newer content.
    std::lock_guard lock(lock_);
    holds_repaired.reset();
    if (stamp_of(path) == file->stamp) {
      if (auto written = write_locked(config_dir, repaired); !written) {
        log::warn(kLogTarget, "[Chat] Failed to persist redaction of sensitive legacy tool data: {}", written.error());
      } else {
        holds_repaired = stamp_of(path);
      }
    }
  }
  auto session = orvane::json::read_value<ChatSession>(repaired);
  if (!session) {
    log::warn(kLogTarget, "[Chat] Failed to decode current.json; falling back to empty session: {} (path: {})",
              session.error(), path.string());
    if (auto stamp = stamp_of(path)) remember_unreadable(config_dir, *stamp);
    return new_chat_session(clock_);
  }
  std::lock_guard lock(lock_);
  if (holds_repaired && stamp_of(path) == *holds_repaired) {
    std::vector<StoredMessageText> messages;
    messages.reserve(session->messages.size());
    for (const ChatMessage& message : session->messages) messages.push_back({.written = message});
    ChatSession shell = *session;
    shell.messages.clear();
    remember_file_locked(config_dir, *holds_repaired, std::move(shell), std::move(messages));
  }
  return std::move(*session);
}

std::optional<ChatSession> ChatSessionStore::known_session_locked(const std::filesystem::path& config_dir) {
  if (!known_ || known_->config_dir != config_dir) return std::nullopt;
  if (session_store::stamp_of(chat_session_file(config_dir)) != known_->stamp) {
    known_.reset();  // written by someone else since
    return std::nullopt;
  }
  ChatSession session = known_->shell;
  session.messages.reserve(known_->messages.size());
  for (const StoredMessageText& message : known_->messages) session.messages.push_back(message.as_loaded());
  return session;
}

void ChatSessionStore::remember_file_locked(const std::filesystem::path& config_dir, const FileStamp& stamp,
                                            ChatSession shell, std::vector<StoredMessageText> messages) {
  known_ = KnownFile{config_dir, stamp, std::move(shell), std::move(messages)};
}

Result<void> ChatSessionStore::persist_chat_session(const std::filesystem::path& config_dir,
                                                    const ChatSession& session) {
  if (holds_retired_tool_calls(session.messages)) return persist_whole(config_dir, session);
  const orvane::json::Value shell = session_shell_value(session);
  std::unique_lock lock(lock_);
  std::vector<StoredMessageText> messages;
  if (known_ && known_->config_dir == config_dir) messages = std::move(known_->messages);
  known_.reset();
  update_stored_message_texts(messages, session.messages);
  const std::optional<std::string> bytes = session_file_bytes(shell, messages);
  if (!bytes) {
    lock.unlock();
    log::error(kLogTarget, "[Chat] the session's text has no message list to fill; writing it whole");
    return persist_whole(config_dir, session);
  }
  if (auto written = write_bytes_locked(config_dir, *bytes); !written) return written;
  auto stamp = session_store::stamp_of(chat_session_file(config_dir));
  auto shell_session = orvane::json::read_value<ChatSession>(shell);
  if (stamp && shell_session) remember_file_locked(config_dir, *stamp, std::move(*shell_session), std::move(messages));
  return {};
}

Result<void> ChatSessionStore::persist_whole(const std::filesystem::path& config_dir, const ChatSession& session) {
  orvane::json::Value value = orvane::json::write_value(session);
  drop_pending_destructive_confirmation(value);
  sanitize_chat_session(value);
  redact_stored_tool_inputs(value);
  return write_chat_session_file(config_dir, value);
}

Result<void> ChatSessionStore::write_chat_session_file(const std::filesystem::path& config_dir,
                                                       const orvane::json::Value& session) {
  std::lock_guard lock(lock_);
  return write_locked(config_dir, session);
}

Result<void> ChatSessionStore::write_locked(const std::filesystem::path& config_dir,
                                            const orvane::json::Value& session) {
  known_.reset();
  return write_bytes_locked(config_dir, orvane::json::write_pretty(session));
}

Result<void> ChatSessionStore::write_bytes_locked(const std::filesystem::path& config_dir, std::string_view bytes) {
  using namespace session_store;
  if (auto folder = create_folder(config_dir / kFolder); !folder) return folder;
  keep_unreadable_aside_locked(config_dir);
  auto staged = core::stage_file_named(chat_session_file(config_dir), bytes, ".tmp" + core::random_alphanumeric(6));
  if (!staged) return fail(step_message(staged.error()));
  if (auto replaced = std::move(*staged).commit_replace(); !replaced) return fail(step_message(replaced.error()));
  return {};
}

void ChatSessionStore::keep_unreadable_aside_locked(const std::filesystem::path& config_dir) {
  using namespace session_store;
  if (!unreadable_ || unreadable_->first != config_dir) return;
  const auto stamp = unreadable_->second;
  unreadable_.reset();
  const fs::path path = chat_session_file(config_dir);
  if (stamp_of(path) != stamp) return;  // replaced or gone since it was read
  const fs::path aside =
      path.parent_path() / (std::string(kUnreadablePrefix) + std::to_string(unix_ms(clock_)));
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    log::warn(kLogTarget, "[Chat] Failed to keep unreadable current.json aside: {}", core::system_error_text(errno));
    return;
  }
  log::warn(kLogTarget, "[Chat] Kept unreadable current.json aside as {}", aside.string());
  auto copies = unreadable_copies(path.parent_path());
  for (std::size_t i = 0; i + kUnreadableKept < copies.size(); ++i) {
    std::error_code ignored;
    fs::remove(copies[i].second, ignored);
  }
}

Result<void> ChatSessionStore::delete_chat_session_file(const std::filesystem::path& config_dir) {
  std::lock_guard lock(lock_);
  known_.reset();
  keep_unreadable_aside_locked(config_dir);
  const auto path = chat_session_file(config_dir);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  if (::unlink(path.c_str()) != 0) return fail("删除 current.json 失败: " + core::system_error_text(errno));
  return {};
}

}  // namespace orvane::chat
