#pragma once
// The tools of one run, reached by name. A registry is built and given its
// output limits before it is shared; afterwards only its call limiter
// changes, so any number of calls may run on it at once from any runtime
// worker. The registry must outlive the calls it runs.
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "agent_tools/agent_tool.h"
#include "core/result.h"

namespace orvane::agent {

// A sliding window of admitted calls on the monotonic clock.
class ToolCallRateLimiter {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::size_t kMaxCalls = 50;
  static constexpr std::chrono::seconds kWindow{600};

  // Admits and records a call at `now`, or refuses it unrecorded with
  // "Rate limit: {} tool calls in {} seconds (max {}). Please slow down.".
  Result<void> acquire_tool_call_slot(TimePoint now);

 private:
  std::mutex mutex_;
  std::deque<TimePoint> admitted_;  // oldest first
};

class ToolRegistry {
 public:
  // Adds the tool, or replaces the one of the same name in its first place.
  // Only while the registry is being built.
  void register_agent_tool(std::shared_ptr<const AgentTool> tool);

  // Runs one call inside the current runtime: "Unknown tool: {}" (no slot
  // taken), the limiter's refusal, the tool's own error text unchanged, or
  // the result timed on the runtime's clock, sanitised and trimmed to the
  // tool's budget.
  ToolExecution execute_registered_tool(std::string name, json::Value arguments, std::shared_ptr<ToolContext> context);

  // The definitions in registration order: what the model is offered.
  std::vector<ToolDefinition> collect_tool_definitions() const;
  bool has_tool(std::string_view name) const;

  // Both budgets from the model's context window; before the registry is shared.
  void set_tool_output_limits(std::string_view model_id);
  std::size_t max_output_chars() const { return max_output_chars_; }
  std::size_t read_file_max_output_chars() const { return read_file_max_output_chars_; }
  void set_log_enabled(bool enabled) { log_enabled_ = enabled; }

 private:
  std::vector<std::string> order_;
  std::map<std::string, std::shared_ptr<const AgentTool>, std::less<>> tools_;
  ToolCallRateLimiter limiter_;
  std::size_t max_output_chars_ = kDefaultMaxOutputChars;
  std::size_t read_file_max_output_chars_ = kDefaultReadFileMaxOutputChars;
  bool log_enabled_ = true;
};

// The run context's budgets from the model's context window, with the same log line.
void apply_tool_output_limits(ToolContext& context, std::string_view model_id);

}  // namespace orvane::agent
