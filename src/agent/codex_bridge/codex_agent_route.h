#pragma once
// An agent run whose provider is a Codex provider: instead of the built-in
// loop, the locally installed Codex program serves one turn with the run's
// tools offered as dynamic tools, and its answer, usage and traffic are
// folded into the run's state as the built-in loop folds its own. The turn
// races the run's cancel token: a cancel stops the child and delivers
// nothing. Runs on the run's task.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/codex/codex_discovery.h"
#include "agent/codex/codex_params.h"
#include "agent/codex_bridge/codex_run_state.h"
#include "config/ai/ai_settings.h"
#include "core/result.h"
#include "core/runtime/cancellation_token.h"
#include "json/value.h"

namespace orvane::agent::codex {

struct CodexAgentRunRequest {
  std::string provider;
  std::string model;  // the Codex model text, "model" or "model:effort"
  std::string system_prompt;
  std::string user_text;              // the request as Codex receives it
  std::vector<CodexTurnImage> images;  // by path (relative to the configuration folder) or as data
  AgentProfile profile = AgentProfile::voice_assistant;
  std::string codex_auth_mode;
  std::optional<std::string> codex_reasoning_effort;
  std::optional<std::string> codex_service_tier;
  config::CodexNetworkSettings codex_network;
  std::shared_ptr<ToolRegistry> tool_registry;
  std::shared_ptr<ToolContext> tool_context;  // its data_dir is the configuration folder
  core::EventBus* events = nullptr;
  std::optional<std::string> run_id;
  core::runtime::CancellationToken cancel;
  CodexRespondInterpreter interpret_respond;
  std::chrono::milliseconds probe_limit = kProbeTimeLimit;
};

// What the run keeps, borrowed for the route and filled by it.
struct CodexAgentRunRecords {
  std::vector<json::Value> messages;  // the run's conversation: system and user before the route
  std::vector<std::string> image_paths;
  SessionUsage usage;
  std::vector<ToolExecutionTrace> tool_executions;
  std::vector<AgentRuntimeTraceEvent> runtime_events;
  std::vector<LocalCodexTraceEvent> codex_events;
};

struct CodexAgentAnswer {
  bool cancelled = false;  // nothing is delivered
  SessionUsage usage;
  std::string answer_text;
  std::optional<ReplyBundle> reply_bundle;
  RespondOutputMode output_mode = RespondOutputMode::notify;
  std::vector<GeneratedImageInfo> generated_images;
};

// "codex", "local_codex", "codex_oauth", trimmed, any case.
bool takes_codex_route(std::string_view provider);

// The answer, or the message the run fails with (already emitted as "error").
boost::asio::awaitable<Result<CodexAgentAnswer>> run_codex_agent(CodexAgentRunRequest request,
                                                                 CodexAgentRunRecords& records);

}  // namespace orvane::agent::codex
