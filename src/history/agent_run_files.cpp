/*
 * Reads, serialises and deletes the JSON file stored for each agent run. A read checks the id,
 * opens the file without following links, parses it and gathers the image names beside the
 * untouched record. Failed reads are logged with the path and returned as text without it.
 * Deleting treats a file or folder that is already gone as done.
 */
#include "history/agent_run_files.h"

#include <fcntl.h>
#include <unistd.h>

#include "core/read_file.h"
#include "core/system_error.h"
#include "history/path_ids.h"
#include "history/store.h"
#include "json/read_write.h"
#include "log/log.h"

namespace orvane::history {

namespace {

constexpr std::string_view kAgentRunsDir = "agent_runs";
constexpr std::string_view kAgentLogTarget = "orvane_desktop_lib::agent_runs";

fs::path sidecar_path(const fs::path& config_dir, std::string_view run_id) {
  return config_dir / kAgentRunsDir / (std::string(run_id) + ".json");
}

// The run's file, reached without following a link in place of the folder
// or the file: a link there could lead to any file of the user's.
Result<std::string> read_sidecar(const fs::path& config_dir, std::string_view run_id) {
  // O_NOFOLLOW guards only the last component of a path. The folder is therefore opened first and
  // the file relative to that descriptor, so both are checked and the folder cannot be swapped
  // between the two steps.
  const int dir = ::open((config_dir / kAgentRunsDir).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return fail(core::system_error_text(errno));
  const int fd = ::openat(dir, (std::string(run_id) + ".json").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // Saved at once because `close` may overwrite errno.
  const int open_error = errno;
  ::close(dir);
  if (fd < 0) return fail(core::system_error_text(open_error));
  auto bytes = core::read_fd_bytes(fd);
  ::close(fd);
  if (!bytes) return fail(core::system_error_text(bytes.error()));
  return std::move(*bytes);
}

// Images of each message; a message without images contributes an empty list.
Result<std::vector<std::vector<std::string>>> message_images(const json::Value& record) {
  std::vector<std::vector<std::string>> out;
  if (!record.is_object()) return fail("invalid type: expected struct AgentRunDetail");
  const auto messages = record.find("messages");
  if (messages == record.end() || messages->is_null()) return out;
  if (!messages->is_array()) return fail("invalid type: expected a sequence for `messages`");
  for (const auto& message : *messages) {
    // Added before the message is examined, so positions stay aligned with the stored messages:
    // three messages with images only in the first and third give lists of which the second is
    // empty.
    auto& images = out.emplace_back();
    if (!message.is_object()) continue;
    const auto found = message.find("images");
    if (found == message.end() || !found->is_array()) continue;
    for (const auto& image : *found) {
      if (image.is_string()) images.push_back(image.get<std::string>());
    }
  }
  return out;
}

}  // namespace

Result<AgentRunDetail> read_agent_run_sidecar(const fs::path& config_dir, std::string_view run_id) {
  // A malformed id gets the error text of an absent file, and no path is built from it.
  if (!is_valid_path_id(run_id)) return fail("无法读取 Agent 链路记录: " + core::system_error_text(ENOENT));
  const fs::path path = sidecar_path(config_dir, run_id);
  auto text = read_sidecar(config_dir, run_id);
  if (!text) {
    log::warn(kAgentLogTarget, "[AgentRun] Failed to read run sidecar {}: {}", path.string(), text.error());
    return fail("无法读取 Agent 链路记录: " + text.error());
  }
  auto parsed = json::parse(*text);
  // Invalid JSON and JSON of the wrong shape meet in one result, so both are logged and reported
  // by the same branch.
  Result<std::vector<std::vector<std::string>>> images =
      parsed ? message_images(*parsed) : Result<std::vector<std::vector<std::string>>>(fail(parsed.error()));
  if (!images) {
    log::warn(kAgentLogTarget, "[AgentRun] Failed to parse run sidecar {}: {}", path.string(), images.error());
    return fail("Agent 链路记录格式错误: " + images.error());
  }
  // `images` holds its own copies of the strings, so moving the record does not disturb them.
  return AgentRunDetail{std::move(*parsed), std::move(*images)};
}

std::string serialize_agent_run_detail(const AgentRunDetail& detail) { return json::write_compact(detail.record); }

void delete_agent_run_sidecar(const fs::path& config_dir, std::string_view run_id) {
  if (!is_valid_path_id(run_id)) return;
  const fs::path path = sidecar_path(config_dir, run_id);
  std::error_code error;
  // `symlink_status` looks at the entry itself, so a link whose target is gone still counts as
  // present and is removed. Removing a link leaves its target alone.
  if (!fs::exists(fs::symlink_status(path, error))) return;
  // `remove` returns false without an error when the file vanished after the check, and that case
  // is not logged.
  if (!fs::remove(path, error) && error)
    log::warn(kAgentLogTarget, "[AgentRun] Failed to delete run sidecar {}: {}", path.string(),
              core::system_error_text(error));
}

Result<void> remove_agent_runs_dir(const fs::path& config_dir) {
  const fs::path dir = config_dir / kAgentRunsDir;
  std::error_code error;
  // A missing folder is a success, so clearing twice works. If the folder is a link, `remove_all`
  // deletes the link and does not descend into its target.
  if (!fs::exists(fs::symlink_status(dir, error))) return {};
  fs::remove_all(dir, error);
  if (error) return fail("Failed to clear agent_runs dir " + dir.string() + ": " + core::system_error_text(error));
  return {};
}

}  // namespace orvane::history
