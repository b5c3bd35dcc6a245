#pragma once
// The run records on disk: one compact JSON file per run in "agent_runs"
// under the configuration directory, named by the run id and ".json". Every
// operation that forms a path from a run id checks the id first. File work
// blocks: call from a blocking worker, never from a runtime worker.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "agent_records/run_records.h"
#include "core/clock.h"
#include "core/result.h"

namespace orvane::agent {

// "run_" + milliseconds since 1970 + "_" + 8 lower-case hex digits of a random number.
std::string new_agent_run_id(const core::Clock& clock = core::system_clock());
// At least 4 characters, "run_" first, then only ASCII letters, digits, "_" and "-".
bool is_valid_agent_run_id(std::string_view run_id);

std::filesystem::path agent_runs_dir(const std::filesystem::path& config_dir);

// The whole content of a record file as one record (strict reader).
Result<AgentRunDetail> parse_agent_run_detail(std::string_view text);

// Stores the record under its own run id, replacing the file atomically.
// Failures are logged; the run goes on.
void write_agent_run_sidecar(const std::filesystem::path& config_dir, const AgentRunDetail& detail);
// Fails with "Invalid Agent run id", "无法读取 Agent 链路记录: {}" or
// "Agent 链路记录格式错误: {}". A link in place of the folder or the file is
// not followed.
Result<AgentRunDetail> read_agent_run_sidecar(const std::filesystem::path& config_dir, std::string_view run_id);
void delete_agent_run_sidecar(const std::filesystem::path& config_dir, std::string_view run_id);
Result<void> remove_agent_runs_dir(const std::filesystem::path& config_dir);

// Replaces the record's delivery outcome of a reply bundle (at most one, at
// the end of its runtime events).
Result<void> record_reply_bundle_delivery_outcome(const std::filesystem::path& config_dir, std::string_view run_id,
                                                  bool failed, std::uint64_t attachment_count, bool text_ready);

}  // namespace orvane::agent
