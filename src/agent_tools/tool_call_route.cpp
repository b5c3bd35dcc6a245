#include "agent_tools/tool_call_route.h"

#include <fmt/format.h>

#include <utility>

#include "agent/tool_context.h"
#include "core/runtime/detail/race.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"

namespace orvane::agent {

namespace tool_call_route {

// Ends once `limit` has passed outside the run's waits for its user.
boost::asio::awaitable<void> counted_time_limit(std::chrono::nanoseconds limit, std::shared_ptr<UserAnswerWaits> waits) {
  if (!waits) {
    co_await core::runtime::sleep(limit);
    co_return;
  }
  const core::Clock& clock = core::runtime::Runtime::require_current("tool call time limit").clock();
  const auto started = clock.now_monotonic();
  const std::chrono::nanoseconds waited_before = waits->waited(started);
  for (;;) {
    const auto now = clock.now_monotonic();
    const std::chrono::nanoseconds counted = (now - started) - (waits->waited(now) - waited_before);
    if (counted >= limit) co_return;
    co_await core::runtime::sleep(limit - counted);
  }
}

}  // namespace tool_call_route

boost::asio::awaitable<std::optional<ToolOutcome>> route_tool_call(std::shared_ptr<ToolRegistry> registry,
                                                                   std::string name, json::Value arguments,
                                                                   std::shared_ptr<ToolContext> context) {
  std::shared_ptr<UserAnswerWaits> waits = context ? context->user_answer_waits : nullptr;
  co_return co_await core::runtime::detail::race(
      registry->execute_registered_tool(std::move(name), std::move(arguments), std::move(context)),
      tool_call_route::counted_time_limit(kToolCallTimeLimit, std::move(waits)));
}

std::string tool_timed_out_error(std::string_view name) {
  return fmt::format("Tool '{}' timed out after {}s", name, kToolCallTimeLimit.count());
}

}  // namespace orvane::agent
