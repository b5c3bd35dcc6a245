#include "agent_tools/tool_registry.h"

#include <fmt/format.h>

#include <utility>

#include "agent/context_window.h"
#include "agent_records/log_target.h"
#include "agent_tools/tool_output_budget.h"
#include "core/runtime/runtime.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::agent {
namespace tool_registry {

ToolOutputLimits limits_for_model(std::string_view model_id, bool log_line) {
  const std::uint64_t window = model_context_window(model_id);
  const ToolOutputLimits limits = tool_output_limits_for_window(window);
  if (!log_line) return limits;
  log::info(kLogTarget, "[ToolRegistry] Model '{}' context={}K \u2192 max_output_chars={}, read_file_max_output_chars={}",
            model_id, window / 1000, limits.max_output_chars, limits.read_file_max_output_chars);
  return limits;
}

std::chrono::steady_clock::time_point monotonic_now() {
  return core::runtime::Runtime::require_current("execute_registered_tool").clock().now_monotonic();
}

}  // namespace tool_registry

Result<void> ToolCallRateLimiter::acquire_tool_call_slot(TimePoint now) {
  std::lock_guard lock(mutex_);
  // A clock that has run for less than the window (a machine just started)
  // cannot hold a call older than the window: nothing leaves it yet.
  if (now.time_since_epoch() >= kWindow) {
    const TimePoint cutoff = now - kWindow;
    while (!admitted_.empty() && admitted_.front() <= cutoff) admitted_.pop_front();
  }
  if (admitted_.size() >= kMaxCalls) {
    return std::unexpected(fmt::format("Rate limit: {} tool calls in {} seconds (max {}). Please slow down.",
                                       admitted_.size(), kWindow.count(), kMaxCalls));
  }
  admitted_.push_back(now);
  return {};
}

void ToolRegistry::register_agent_tool(std::shared_ptr<const AgentTool> tool) {
  std::string name = tool->name();
  if (!tools_.contains(name)) order_.push_back(name);
  tools_.insert_or_assign(std::move(name), std::move(tool));
}

ToolExecution ToolRegistry::execute_registered_tool(std::string name, json::Value arguments,
                                                    std::shared_ptr<ToolContext> context) {
  const auto found = tools_.find(name);
  if (found == tools_.end()) co_return std::unexpected(fmt::format("Unknown tool: {}", name));
  const std::shared_ptr<const AgentTool> tool = found->second;
  if (auto slot = limiter_.acquire_tool_call_slot(tool_registry::monotonic_now()); !slot) {
    co_return std::unexpected(std::move(slot.error()));
  }
  const auto started = tool_registry::monotonic_now();
  ToolOutcome outcome = co_await tool->execute(std::move(arguments), std::move(context));
  if (!outcome) co_return outcome;

  ToolResult& result = *outcome;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(tool_registry::monotonic_now() - started);
  result.duration_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed.count(), 0));
  if (log_enabled_) log::info(kLogTarget, "[Tool] {} finished in {}ms", name, result.duration_ms);
  result.output = sanitize_tool_output(name, result.output);
  const bool document_reader = is_document_reader_tool(name);
  const std::size_t limit = document_reader ? read_file_max_output_chars_ : max_output_chars_;
  if (!(document_reader && result.truncated) && core::count_chars(result.output) > limit) {
    result.output = truncate_tool_output(result.output, limit);
    result.truncated = true;
  }
  co_return outcome;
}

std::vector<ToolDefinition> ToolRegistry::collect_tool_definitions() const {
  std::vector<ToolDefinition> definitions;
  definitions.reserve(order_.size());
  for (const std::string& name : order_) {
    if (const auto found = tools_.find(name); found != tools_.end()) definitions.push_back(found->second->definition());
  }
  return definitions;
}

bool ToolRegistry::has_tool(std::string_view name) const { return tools_.find(name) != tools_.end(); }

void ToolRegistry::set_tool_output_limits(std::string_view model_id) {
  const ToolOutputLimits limits = tool_registry::limits_for_model(model_id, log_enabled_);
  max_output_chars_ = limits.max_output_chars;
  read_file_max_output_chars_ = limits.read_file_max_output_chars;
}

void apply_tool_output_limits(ToolContext& context, std::string_view model_id) {
  const ToolOutputLimits limits = tool_registry::limits_for_model(model_id, true);
  context.max_output_chars = limits.max_output_chars;
  context.read_file_max_output_chars = limits.read_file_max_output_chars;
}

}  // namespace orvane::agent
