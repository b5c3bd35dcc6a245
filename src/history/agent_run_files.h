#pragma once
// The agent run sidecars under "agent_runs" as the history uses them: the
// images each stored message names, the record as JSON for the front end,
// deleting one sidecar and removing them all. Run ids are checked with the
// path-id rule before they name a file.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/value.h"

namespace orvane::history {

struct AgentRunDetail {
  json::Value record;                              // the stored run as read
  std::vector<std::vector<std::string>> message_images;  // per message, in stored order
};

Result<AgentRunDetail> read_agent_run_sidecar(const std::filesystem::path& config_dir, std::string_view run_id);
std::string serialize_agent_run_detail(const AgentRunDetail& detail);
void delete_agent_run_sidecar(const std::filesystem::path& config_dir, std::string_view run_id);
Result<void> remove_agent_runs_dir(const std::filesystem::path& config_dir);

}  // namespace orvane::history
