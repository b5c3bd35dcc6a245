/*
 * Sets up an agent run, awaits one of two routes and records the run afterwards. run_agent derives
 * messages, image paths and identity while the host and configuration are still its own
 * parameters, then moves those into the AgentRun that the later steps share by reference. The
 * route fills in messages, usage and traces there, and store_run_record takes its snapshot only
 * once the route has returned, whether it succeeded or failed. The host's switches are read twice,
 * before the route for logging and after it for the trace viewer.
 */
#include "agent_runner/run_agent.h"

#include <algorithm>
#include <utility>

#include "agent/messages.h"
#include "agent_records/log_target.h"
#include "agent_records/run_store.h"
#include "agent/run_trace.h"
#include "agent_runner/agent_loop.h"
#include "agent_runner/codex_route.h"
#include "agent/trace_builders.h"
#include "agent/wire/tool_schema.h"
#include "ai/provider_kinds.h"
#include "core/clock.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "core/time_format.h"
#include "log/log.h"
#include "net/http_client_set.h"

namespace orvane::agent {

namespace run_agent_steps {

// Holds the voice assistant's "run under way" flag for the run's whole life,
// abandonment by the caller included.
class AssistantRunActive {
 public:
  // For other profiles, or without a flag, flag_ stays null and the destructor does nothing.
  AssistantRunActive(std::shared_ptr<std::atomic<bool>> flag, AgentProfile profile) {
    if (flag && profile == AgentProfile::voice_assistant) {
      flag->exchange(true);
      flag_ = std::move(flag);
    }
  }
  // A copy would clear the flag as soon as the first of the two holders was destroyed, with the
  // run still going.
  AssistantRunActive(const AssistantRunActive&) = delete;
  AssistantRunActive& operator=(const AssistantRunActive&) = delete;
  ~AssistantRunActive() {
    if (flag_) flag_->exchange(false);
  }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

// A host without a switches callback gets the default switches.
AgentRunSwitches read_switches(const AgentRunHost& host) { return host.switches ? host.switches() : AgentRunSwitches{}; }

// The window needs both switches and the run's own setting. A failure to show it is only logged
// and does not stop the run.
void open_agent_log_window(const AgentRun& run, const AgentRunSwitches& switches) {
  if (!switches.agent_log_window || !switches.debug_mode || !run.config.show_agent_log) return;
  if (!run.host.position_agent_log_window) return;
  if (auto shown = run.host.position_agent_log_window(); !shown) {
    log::warn(kLogTarget, "[Agent] Failed to show agent log window: {}", shown.error());
  }
}

// Counts the model's turns, which the record calls iterations: system, user, assistant, tool,
// assistant gives 2. A message without a role is not counted.
std::uint32_t assistant_message_count(const std::vector<json::Value>& messages) {
  return static_cast<std::uint32_t>(std::ranges::count_if(messages, [](const json::Value& message) {
    const std::string* role = json::find_string(message, "role");
    return role != nullptr && *role == "assistant";
  }));
}

// Stores the record when the trace viewer is on; whether it is.
boost::asio::awaitable<bool> store_run_record(const AgentRun& run) {
  // Read anew rather than passed in, so a viewer switched on or off during the run is judged by
  // its state at the end.
  const bool trace_viewer = read_switches(run.host).agent_trace_viewer;
  // The resolver is copied into the job, which runs on the blocking pool; without one the
  // application's own folder is used.
  auto resolve = [resolver = run.host.config_dir] { return resolver ? resolver() : core::app_config_dir(); };
  const Result<std::filesystem::path> config_dir = co_await core::runtime::spawn_blocking(std::move(resolve));
  if (!trace_viewer) {
    log::info(kLogTarget, "[Agent] Run sidecar not persisted because trace viewer is disabled");
  } else if (!config_dir) {
    log::warn(kLogTarget, "[Agent] Could not resolve config_dir; run sidecar not persisted");
  } else {
    // The detail is built here, before the job starts, so the pool thread works on its own copies
    // and does not touch the run.
    auto write = [dir = *config_dir, detail = agent_run_detail(run)] { write_agent_run_sidecar(dir, detail); };
    co_await core::runtime::spawn_blocking(std::move(write));
  }
  // This is the switch, not the success of the write: an unresolved folder still gives true.
  co_return trace_viewer;
}

}  // namespace run_agent_steps

// Copies out of the run and leaves it intact, since run_agent still reads the run's id and image
// paths after the record is stored.
AgentRunDetail agent_run_detail(const AgentRun& run) {
  const AgentRunConfig& config = run.config;
  AgentRunDetail detail;
  detail.run_id = run.run_id;
  detail.created_at = run.created_at;
  detail.model = config.model;
  detail.provider = config.provider;
  detail.iterations = run_agent_steps::assistant_message_count(run.messages);
  detail.usage = run.usage;
  detail.messages = normalize_messages_for_trace(run.messages, run.image_paths);
  detail.config_snapshot = agent_run_config_trace(
      AgentRunTraceSettings{config.provider, config.model, config.base_url, config.service_tier, config.openrouter_route,
                            config.profile, config.wrap_visual_context},
      run.tool_definitions.size(), run.image_paths, net::http_clients());
  detail.llm_calls = run.llm_call_traces;
  detail.tool_executions = run.tool_executions;
  detail.runtime_events = run.runtime_events;
  detail.codex_events = run.codex_events;
  return detail;
}

boost::asio::awaitable<AgentRunResult> run_agent(AgentRunHost host, std::string request_text, AgentRunConfig config,
                                                 std::shared_ptr<ToolRegistry> tool_registry,
                                                 std::shared_ptr<ToolContext> tool_context,
                                                 std::shared_ptr<core::runtime::AwaitableFlag> cancel_flag) {
  // Locals are destroyed in reverse order, so declaring this first keeps the flag set until the
  // run object itself is gone.
  const run_agent_steps::AssistantRunActive active(host.assistant_run_active, config.profile);
  AgentRun run;
  run.tool_definitions = tool_definitions_to_openai_tools(tool_registry->collect_tool_definitions());
  log::info(kLogTarget, "[Agent] Registered {} tools, user input: {} chars, has_image={}", run.tool_definitions.size(),
            core::count_chars(request_text), config.images.empty() ? "false" : "true");

  run.messages.push_back(json::Value{{"role", "system"}, {"content", config.system_prompt}});
  json::Value content = config.wrap_visual_context ? user_message_with_visual_context(request_text, config.images)
                                                   : user_message_with_images(request_text, config.images);
  // Must come before the next line, which moves content into the message list.
  run.user_message_text = user_message_text(content, request_text);
  run.messages.push_back(json::Value{{"role", "user"}, {"content", std::move(content)}});
  // Request pictures go in before any picture a tool adds later, so the first of them that has a
  // path becomes the result's image_path.
  for (const ContextImage& image : config.images) {
    if (image.path) run.image_paths.push_back(*image.path);
  }
  run.run_id = new_agent_run_id();
  run.created_at = core::format_rfc3339(core::system_clock().now_utc());

  // Read while host is still intact; it is moved into the run just below.
  const AgentRunSwitches switches = run_agent_steps::read_switches(host);
  run.diag_logging = switches.debug_mode;
  run.host = std::move(host);
  run.config = std::move(config);
  run.tool_registry = std::move(tool_registry);
  run.tool_context = std::move(tool_context);
  // With a flag of its own, the run can be awaited and tested against run.cancel_flag without null
  // checks.
  run.cancel_flag = cancel_flag ? std::move(cancel_flag) : std::make_shared<core::runtime::AwaitableFlag>();
  run_agent_steps::open_agent_log_window(run, switches);

  // request_text has only been read so far, so it can still stand in for a missing task text.
  run.emit(TaskStartEvent{run.config.task_text.value_or(request_text)});
  AgentRunResult result;
  if (ai::is_codex_provider(run.config.provider)) {
    result = co_await run_local_codex_route(run);
  } else {
    result = co_await run_agent_loop(run);
  }

  const bool trace_viewer = co_await run_agent_steps::store_run_record(run);
  // A failed run returns its error unchanged. A successful one gets its run id only with the
  // viewer on.
  if (result) {
    if (trace_viewer) result->run_id = run.run_id;
    result->image_path = run.image_paths.empty() ? std::nullopt : std::optional(run.image_paths.front());
  }
  co_return result;
}

}  // namespace orvane::agent
