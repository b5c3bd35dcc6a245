/*
 * Executes the tool calls of one model turn and books every outcome it takes in the run and the
 * turn state. Execution and booking are separate phases for ordinary calls: the calls are given
 * only the registry and the tool context, and take_result writes messages, traces and counters
 * after the whole group has finished. Plan calls follow, each executed and booked by
 * take_plan_result before the next one starts. Every wait races the run's cancel flag, and losing
 * that race ends the batch with false.
 */
#include "agent_runner/tool_batch.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "agent_records/log_target.h"
#include "agent/tool_titles.h"
#include "agent/trace_builders.h"
#include "core/runtime/join_set.h"
#include "log/log.h"
#include "total_recall/learning/outgoing_text.h"

namespace orvane::agent {

namespace tool_batch {

using core::runtime::until_set;

// A call that types or presses keys must not interleave with any other.
bool needs_one_at_a_time(const std::vector<ToolCall>& calls) {
  // One such call puts the whole batch in sequence: with a keyboard call second of three, all
  // three run one after another in the model's order.
  return std::ranges::any_of(calls, [](const ToolCall& call) { return call.name == "text_field" || call.name == "keyboard"; });
}

// The position travels with the result because tasks finish in any order. The parameters are taken
// by value so that the task owns what it uses.
boost::asio::awaitable<std::pair<std::size_t, ToolCallRun>> indexed_run(std::size_t index, ToolCall call,
                                                                       std::shared_ptr<ToolRegistry> registry,
                                                                       std::shared_ptr<ToolContext> context) {
  co_return std::pair{index, co_await run_tool_call(std::move(call), std::move(registry), std::move(context))};
}

boost::asio::awaitable<std::vector<ToolCallRun>> execute_calls(std::vector<ToolCall> calls,
                                                               std::shared_ptr<ToolRegistry> registry,
                                                               std::shared_ptr<ToolContext> context) {
  std::vector<ToolCallRun> runs;
  // A single call needs no task of its own and is awaited directly.
  if (calls.size() == 1 || needs_one_at_a_time(calls)) {
    for (ToolCall& call : calls) runs.push_back(co_await run_tool_call(std::move(call), registry, context));
    co_return runs;
  }
  // All at once, each its own task; the results are put back in call order.
  core::runtime::JoinSet<std::pair<std::size_t, ToolCallRun>> running(
      core::runtime::Runtime::require_current("run_tool_batch"), calls.size());
  for (std::size_t index = 0; index < calls.size(); ++index) {
    // The call is copied, not moved, because its name and arguments are needed again below if the
    // task brings back no result.
    running.spawn(indexed_run(index, calls[index], registry, context));
  }
  std::vector<std::optional<ToolCallRun>> in_order(calls.size());
  // Each result goes to the slot of its call, so tasks finishing as 2, 0, 1 still come out as 0,
  // 1, 2. A task that ended without a value leaves its slot empty.
  while (auto finished = co_await running.join_next()) {
    if (*finished) {
      in_order[(*finished)->first] = std::move((*finished)->second);
    }
  }
  for (std::size_t index = 0; index < calls.size(); ++index) {
    // A run that ended without a result (it threw) counts as a failed call.
    runs.push_back(in_order[index] ? std::move(*in_order[index])
                                   : ToolCallRun{calls[index], std::unexpected(fmt::format("Tool '{}' failed", calls[index].name))});
  }
  co_return runs;
}

// Keeps the first occurrence of a path, so the order of image_paths stays stable across calls.
void append_image_paths(std::vector<std::string>& image_paths, const ToolResult& result) {
  for (std::string& path : tool_result_image_paths(result)) {
    if (std::ranges::find(image_paths, path) == image_paths.end()) image_paths.push_back(std::move(path));
  }
}

// Depends on booking order: a failure is marked only if the counter of visible text actions is
// already above zero, so one booked before the first such action leaves the mark alone.
void note_failure_after_input(AgentTurnState& turn) {
  if (turn.visible_actions.visible_text_actions > 0) turn.visible_actions.failed_after_visible_action = true;
}

// Adds exactly one tool message per call, failed or not, so each ordinary call that is booked has
// its reply in the conversation.
void take_result(AgentRun& run, AgentTurnState& turn, ToolCallRun& done) {
  const ToolCall& call = done.call;
  ++run.usage.tool_calls;
  // Recorded before the outcome is looked at, so failed calls are part of the history as well. The
  // arguments are kept only as a hash.
  turn.tool_call_history.push_back({call.name, hash_tool_arguments(call.arguments)});
  if (!done.outcome) {
    const std::string& error = done.outcome.error();
    run.tool_executions.push_back(tool_error_execution_trace(turn.iteration, call, error));
    note_failure_after_input(turn);
    // A tool's error may quote its arguments or what it read: the log gets it masked.
    log::warn(kLogTarget, "[Agent] Tool error for {}: {}", call.name, total_recall::learning::outgoing_text(error));
    run.emit(ToolErrorEvent{call.id, error});
    // The model gets the unmasked error behind a prefix: "no such file" becomes "Error: no such
    // file".
    run.messages.push_back(tool_result_message(call, json::Value("Error: " + error)));
    return;
  }
  const ToolResult& result = *done.outcome;
  run.tool_executions.push_back(tool_execution_trace_from_result(turn.iteration, call, result));
  run.usage.tool_duration_ms += result.duration_ms;
  // Reached only on success, so a failed call is not recorded as a visible action.
  record_visible_action(turn.visible_actions, call.name, call.arguments, result.title);
  run.emit(ToolResultEvent{call.id, result.title, result.preview, result.truncated, result.duration_ms});
  run.messages.push_back(tool_result_message(call, tool_result_content(result)));
  append_image_paths(run.image_paths, result);
}

// Missing data, or a plan_steps that is no array, gives an empty list.
std::vector<PlanStep> plan_steps_of(const ToolResult& result) {
  std::vector<PlanStep> steps;
  const json::Value* listed = result.data ? json::find_member(*result.data, "plan_steps") : nullptr;
  if (listed == nullptr || !listed->is_array()) return steps;
  for (const json::Value& entry : *listed) {
    const std::string* step = json::find_string(entry, "step");
    const std::string* status = json::find_string(entry, "status");
    // One malformed entry discards the whole plan: if the second of three steps lacks a status,
    // the result is empty, not the first step alone.
    if (step == nullptr || status == nullptr) return {};
    steps.push_back({*step, *status});
  }
  return steps;
}

// Differs from take_result in what it books: no tool call count, no duration, no entry in the call
// history and no error event.
void take_plan_result(AgentRun& run, AgentTurnState& turn, const ToolCall& call, const ToolOutcome& outcome) {
  // Set before the outcome is checked, so a failed plan call makes compaction due as well.
  turn.compaction_due = true;
  if (!outcome) {
    run.tool_executions.push_back(tool_error_execution_trace(turn.iteration, call, outcome.error()));
    note_failure_after_input(turn);
    log::warn(kLogTarget, "[Agent] Plan tool error: {}", total_recall::learning::outgoing_text(outcome.error()));
    run.messages.push_back(tool_result_message(call, json::Value("Error: " + outcome.error())));
    return;
  }
  run.tool_executions.push_back(tool_execution_trace_from_result(turn.iteration, call, *outcome));
  const json::Value* explanation = outcome->data ? json::find_member(*outcome->data, "plan_explanation") : nullptr;
  run.emit(PlanUpdateEvent{plan_steps_of(*outcome), explanation != nullptr && explanation->is_string()
                                                        ? std::optional(explanation->get<std::string>())
                                                        : std::nullopt});
  // The model is told only this fixed text; the steps themselves go out in the event above.
  run.messages.push_back(tool_result_message(call, json::Value("Plan updated.")));
}

}  // namespace tool_batch

boost::asio::awaitable<ToolCallRun> run_tool_call(ToolCall call, std::shared_ptr<ToolRegistry> registry,
                                                  std::shared_ptr<ToolContext> context) {
  auto outcome = co_await route_tool_call(std::move(registry), call.name, call.arguments, std::move(context));
  // An empty outer value means the time limit ran out. It becomes an ordinary tool error, so
  // take_result has one kind of failure to handle.
  if (!outcome) outcome = std::unexpected(tool_timed_out_error(call.name));
  co_return ToolCallRun{std::move(call), std::move(*outcome)};
}

boost::asio::awaitable<bool> run_tool_batch(AgentRun& run, AgentTurnState& turn, std::vector<ToolCall> ordinary_calls,
                                            std::vector<ToolCall> plan_calls) {
  if (!ordinary_calls.empty()) {
    if (run.host.events != nullptr) {
      // The summaries must go out before the calls are moved into execute_calls below.
      for (const ToolCall& call : ordinary_calls) {
        summarize_tool_call(*run.host.events, call.id, call.name, call.arguments, run.config.profile, run.run_id);
      }
    }
    run.emit(StatusChangeEvent{SessionStatus::tool_running});
    auto executed = co_await tool_batch::until_set(
        *run.cancel_flag, tool_batch::execute_calls(std::move(ordinary_calls), run.tool_registry, run.tool_context));
    // Leaves before any result of the group is booked and before the plan calls start.
    if (!executed) co_return false;
    for (ToolCallRun& done : *executed) tool_batch::take_result(run, turn, done);
    turn.compaction_due = true;
  }
  for (const ToolCall& call : plan_calls) {
    // Plan calls go straight to the registry, not through run_tool_call, so no time limit is set
    // here.
    auto outcome = co_await tool_batch::until_set(
        *run.cancel_flag, run.tool_registry->execute_registered_tool(call.name, call.arguments, run.tool_context));
    // Results booked earlier stay: a cancel during the second plan call keeps the ordinary results
    // and the first plan result in the run.
    if (!outcome) co_return false;
    tool_batch::take_plan_result(run, turn, call, *outcome);
  }
  co_return true;
}

}  // namespace orvane::agent
