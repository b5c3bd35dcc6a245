#pragma once
// One agent run as the run entry, its two routes and the tool batch share
// it: the settings the caller resolved, what the run reaches of the
// application, the run's state (conversation, counters, trace lists) and
// what a run that did not fail gives back. The state belongs to the run's
// task; the routes work on it in place while run_agent awaits them.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codex_bridge/codex_run_state.h"
#include "agent/context_image.h"
#include "agent_records/events.h"
#include "agent_records/run_records.h"
#include "agent/reply_checks/reply_bundle.h"
#include "agent/tool_context.h"
#include "agent_tools/tool_registry.h"
#include "config/ai/ai_settings.h"
#include "config/ai/provider_records.h"
#include "core/result.h"
#include "core/runtime/awaitable_flag.h"
#include "json/value.h"

namespace orvane::core {
class EventBus;
}

namespace orvane::agent {

// The settings of one run, resolved by the caller.
struct AgentRunConfig {
  std::string provider{};
  std::string model{};
  std::string base_url{};
  std::optional<std::string> api_key{};
  std::optional<std::string> service_tier{};
  std::optional<config::OpenRouterRoutePreference> openrouter_route{};
  std::string system_prompt{};
  std::vector<ContextImage> images{};  // of the first user message, in order
  std::optional<std::string> task_text{};  // what "task_start" shows; the request text when absent
  // The local Codex route's own settings.
  std::string codex_auth_mode{};
  std::optional<std::string> codex_reasoning_effort{};
  std::optional<std::string> codex_service_tier{};
  config::CodexNetworkSettings codex_network{};
  bool show_agent_log = false;
  bool wrap_visual_context = false;
  AgentProfile profile = AgentProfile::voice_assistant;
};

// The switches a run reads of the live configuration.
struct AgentRunSwitches {
  bool debug_mode = false;
  bool agent_log_window = false;    // lab switch
  bool agent_trace_viewer = false;  // lab switch: runs are stored under "agent_runs"
};

// What a run reaches of the application. Every member may be left empty:
// no windows, switches all off, no shared flag.
struct AgentRunHost {
  core::EventBus* events = nullptr;  // "agent-event" goes here
  // A copy taken under the configuration lock; called at the start and at the end of a run.
  std::function<AgentRunSwitches()> switches{};
  // True while a voice-assistant run is under way (the ESC handler reads it).
  std::shared_ptr<std::atomic<bool>> assistant_run_active{};
  std::function<Result<void>()> position_agent_log_window{};
  // The configuration directory; empty: app_config_dir. Called on the blocking pool.
  std::function<Result<std::filesystem::path>()> config_dir{};
};

// The value of a run that did not fail.
struct AgentRunOutcome {
  SessionUsage usage{};
  std::string run_id{};  // empty unless the trace viewer is on
  std::string answer_text{};
  std::optional<ReplyBundle> reply_bundle{};  // exactly for output_mode reply_bundle
  std::optional<std::string> image_path{};    // the run's first image path
  RespondOutputMode output_mode = RespondOutputMode::paste_at_cursor;
  // Images a Codex turn generated, for the history record; a delivered one last.
  std::vector<codex::GeneratedImageInfo> generated_images{};
};

// An outcome, or the user-facing error text of a failed run.
using AgentRunResult = std::expected<AgentRunOutcome, std::string>;

// The run's state from its start to its end.
struct AgentRun {
  AgentRunHost host{};
  AgentRunConfig config{};
  std::string run_id{};
  std::string created_at{};  // RFC 3339, UTC
  std::vector<json::Value> messages{};          // the conversation, system message first
  std::vector<json::Value> tool_definitions{};  // Chat Completions "tools", built once
  std::shared_ptr<ToolRegistry> tool_registry{};
  std::shared_ptr<ToolContext> tool_context{};
  std::shared_ptr<core::runtime::AwaitableFlag> cancel_flag{};
  std::string user_message_text{};  // the request as the first user message holds it
  std::vector<std::string> image_paths{};
  SessionUsage usage{};
  bool diag_logging = false;  // debug_mode as read at the start
  std::vector<LlmCallTrace> llm_call_traces{};
  std::vector<ToolExecutionTrace> tool_executions{};
  std::vector<AgentRuntimeTraceEvent> runtime_events{};
  std::vector<LocalCodexTraceEvent> codex_events{};

  // Sends one "agent-event" with the run's profile and id; nothing without windows.
  void emit(const AgentEvent& event) const;
  bool cancelled() const { return cancel_flag && cancel_flag->load(); }
  // An outcome of the current counters with no answer: output mode notify.
  AgentRunOutcome cancelled_outcome() const;
};

}  // namespace orvane::agent
