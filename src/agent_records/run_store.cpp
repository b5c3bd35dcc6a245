/*
 * Creates, checks, saves, reads, amends and deletes the run records on disk. A run id becomes a
 * file name, so is_valid_agent_run_id guards each use of the resulting path on the file system.
 * Both readers of a record go through read_record_bytes and then parse_agent_run_detail, while
 * both writers stage the new bytes beside the target and commit them by a rename. Saving and
 * deleting one record only log their failures; the other operations return them to the caller.
 */
#include "agent_records/run_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>

#include "agent_records/log_target.h"
#include "agent_records/run_records_json.h"
#include "core/atomic_file.h"
#include "core/random.h"
#include "core/read_file.h"
#include "core/system_error.h"
#include "log/log.h"

namespace orvane::agent {

namespace fs = std::filesystem;

namespace run_store_detail {

constexpr std::string_view kRunIdPrefix = "run_";
// Used both to find the old outcome and to write the new one; if the two differed, outcomes would
// pile up in the record.
constexpr std::string_view kDeliveryOutcomeEvent = "reply_bundle_delivery_outcome";

// Does no check of its own: the caller must have validated the id before the name reaches the file
// system.
std::string record_file_name(std::string_view run_id) { return std::string(run_id) + ".json"; }

// The record's bytes, reached without following a link in place of the
// folder or the file: a link there could lead to any file of the user's.
Result<std::string> read_record_bytes(const fs::path& config_dir, std::string_view run_id) {
  // O_NOFOLLOW covers only the last part of a path, which is why the folder and the file are
  // opened in two steps. Opening the file relative to the folder's descriptor also keeps both
  // steps in the same folder, even if the name agent_runs is changed in between.
  const int dir = ::open(agent_runs_dir(config_dir).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return fail(core::system_error_text(errno));
  const int fd = ::openat(dir, record_file_name(run_id).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // Saved at once because close may overwrite errno.
  const int open_error = errno;
  ::close(dir);
  if (fd < 0) return fail(core::system_error_text(open_error));
  // The descriptor is closed before the result is looked at, so a failed read does not leak it.
  auto bytes = core::read_fd_bytes(fd);
  ::close(fd);
  if (!bytes) return fail(core::system_error_text(bytes.error()));
  return std::move(*bytes);
}

}  // namespace run_store_detail

// For 1700000000000 ms and the random bytes 00 0a ff 10 the id is "run_1700000000000_000aff10".
// The random part keeps runs started in the same millisecond apart.
std::string new_agent_run_id(const core::Clock& clock) {
  const auto since_epoch = clock.now_utc().time_since_epoch();
  // A clock set before 1970 gives 0 instead of a negative number.
  const long long millis = std::max<long long>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
  const auto bytes = core::random_bytes(4);
  // Each byte is widened to unsigned before its shift, so a first byte of 0x80 or more does not
  // run into the sign bit of an int.
  const std::uint32_t random = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
                               (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
  // Eight digits and the closing zero; %08x keeps leading zeros, so the length is constant.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", random);
  return std::string(run_store_detail::kRunIdPrefix) + std::to_string(millis) + "_" + hex;
}

// With "/" and "." excluded an id cannot lead out of the folder: "run_../x" fails at its first
// dot. The ranges are spelled out because isalnum depends on the locale and is undefined for
// negative char values.
bool is_valid_agent_run_id(std::string_view run_id) {
  if (!run_id.starts_with(run_store_detail::kRunIdPrefix)) return false;
  for (const char c : run_id) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '-';
    if (!allowed) return false;
  }
  return true;
}

fs::path agent_runs_dir(const fs::path& config_dir) { return config_dir / "agent_runs"; }

Result<AgentRunDetail> parse_agent_run_detail(std::string_view text) { return json::read_text<AgentRunDetail>(text); }

// Written through a synced temporary file and a rename, so a crash leaves the
// old record or the new one, never a partial file the history would report
// as broken.
void write_agent_run_sidecar(const fs::path& config_dir, const AgentRunDetail& detail) {
  const fs::path dir = agent_runs_dir(config_dir);
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) {
    log::warn(kLogTarget, "[AgentRun] Failed to create agent_runs dir: {}", core::system_error_text(error));
    return;
  }
  // Built before the id check only so that the warning can name it; nothing is opened under this
  // path until the check has passed.
  const fs::path path = dir / run_store_detail::record_file_name(detail.run_id);
  if (!is_valid_agent_run_id(detail.run_id)) {
    log::warn(kLogTarget, "[AgentRun] Failed to write run sidecar {}: {}", path.string(), "Invalid Agent run id");
    return;
  }
  const std::string bytes = json::write_compact(detail);
  auto staged = core::stage_file(path, bytes);
  // A staging error is passed on in the same type as a commit error, so one check below handles
  // both.
  auto written = staged ? std::move(*staged).commit_replace() : std::unexpected(std::move(staged.error()));
  if (!written) {
    log::warn(kLogTarget, "[AgentRun] Failed to write run sidecar {}: {}", path.string(), written.error().system_text);
    return;
  }
  // The record is already in place here. The size serves the log line alone, and a failure to get
  // it is shown as 0 bytes.
  const auto size = fs::file_size(path, error);
  log::info(kLogTarget, "[AgentRun] Persisted run {} ({} messages, {} bytes)", detail.run_id, detail.messages.size(),
            error ? 0 : size);
}

Result<AgentRunDetail> read_agent_run_sidecar(const fs::path& config_dir, std::string_view run_id) {
  if (!is_valid_agent_run_id(run_id)) return fail("Invalid Agent run id");
  // Serves the log messages only; the bytes are read through read_record_bytes, which opens the
  // file in its own way.
  const fs::path path = agent_runs_dir(config_dir) / run_store_detail::record_file_name(run_id);
  auto text = run_store_detail::read_record_bytes(config_dir, run_id);
  if (!text) {
    log::warn(kLogTarget, "[AgentRun] Failed to read run sidecar {}: {}", path.string(), text.error());
    return fail("无法读取 Agent 链路记录: " + text.error());
  }
  auto detail = parse_agent_run_detail(*text);
  if (!detail) {
    log::warn(kLogTarget, "[AgentRun] Failed to parse run sidecar {}: {}", path.string(), detail.error());
    return fail("Agent 链路记录格式错误: " + detail.error());
  }
  return detail;
}

void delete_agent_run_sidecar(const fs::path& config_dir, std::string_view run_id) {
  if (!is_valid_agent_run_id(run_id)) return;
  const fs::path path = agent_runs_dir(config_dir) / run_store_detail::record_file_name(run_id);
  std::error_code error;
  // symlink_status looks at the entry itself, so a link with a missing target still counts as
  // present and is removed, not what it points to.
  if (!fs::exists(fs::symlink_status(path, error))) return;
  // remove also returns false when the file vanished in the meantime; only a set error is worth a
  // warning.
  if (!fs::remove(path, error) && error) {
    log::warn(kLogTarget, "[AgentRun] Failed to delete run sidecar {}: {}", path.string(),
              core::system_error_text(error));
  }
}

// A missing folder counts as success, so clearing twice is fine. If a link stands in its place,
// remove_all deletes the link and not the target's content.
Result<void> remove_agent_runs_dir(const fs::path& config_dir) {
  const fs::path dir = agent_runs_dir(config_dir);
  std::error_code error;
  if (!fs::exists(fs::symlink_status(dir, error))) return {};
  fs::remove_all(dir, error);
  if (error) return fail("Failed to clear agent_runs dir " + dir.string() + ": " + core::system_error_text(error));
  return {};
}

Result<void> record_reply_bundle_delivery_outcome(const fs::path& config_dir, std::string_view run_id, bool failed,
                                                  std::uint64_t attachment_count, bool text_ready) {
  if (!is_valid_agent_run_id(run_id)) return fail("Invalid Agent run id");
  auto text = run_store_detail::read_record_bytes(config_dir, run_id);
  if (!text) return fail("Failed to read Agent run: " + text.error());
  auto detail = parse_agent_run_detail(*text);
  if (!detail) return fail("Failed to parse Agent run: " + detail.error());

  // Erasing first and appending afterwards makes repeated calls leave a single outcome: events a,
  // outcome, b become a, b, outcome.
  std::erase_if(detail->runtime_events, [](const AgentRuntimeTraceEvent& event) {
    return event.event == run_store_detail::kDeliveryOutcomeEvent;
  });
  // Positional values: event, iteration, message, metadata. A change to the order of the struct's
  // members must be followed here.
  detail->runtime_events.push_back(
      {std::string(run_store_detail::kDeliveryOutcomeEvent), std::nullopt, std::nullopt,
       json::Value{{"status", failed ? "error" : "paste_triggered"},
                   {"attachment_count", attachment_count},
                   {"text_ready", text_ready}}});
  const std::string bytes = json::write_compact(*detail);

  const std::string file_name = run_store_detail::record_file_name(run_id);
  const fs::path path = agent_runs_dir(config_dir) / file_name;
  // For run_1_0000000a this is "run_1_0000000a.json.delivery.tmp". The name is fixed, so a
  // leftover can be found and removed, and it lies in the record's own folder, as a rename cannot
  // cross file systems.
  const std::string temp_name = file_name + ".delivery.tmp";
  // A temporary file left by an update that was cut short is replaced, not a reason to fail.
  std::error_code ignored;
  fs::remove(agent_runs_dir(config_dir) / temp_name, ignored);
  auto staged = core::stage_file_named(path, bytes, temp_name);
  if (!staged) return fail("Failed to update Agent run: " + staged.error().system_text);
  // A failed rename removes the temporary file and leaves the record as it was.
  auto renamed = std::move(*staged).commit_replace();
  if (!renamed) return fail("Failed to finalize Agent run update: " + renamed.error().system_text);
  return {};
}

}  // namespace orvane::agent
