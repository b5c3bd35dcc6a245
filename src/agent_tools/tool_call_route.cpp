#include "agent_tools/tool_call_route.h"

#include <fmt/format.h>

#include <utility>

#include "core/runtime/time.h"

namespace orvane::agent {

boost::asio::awaitable<std::optional<ToolOutcome>> route_tool_call(std::shared_ptr<ToolRegistry> registry,
                                                                   std::string name, json::Value arguments,
                                                                   std::shared_ptr<ToolContext> context) {
  auto timed = co_await core::runtime::timeout(
      kToolCallTimeLimit, registry->execute_registered_tool(std::move(name), std::move(arguments), std::move(context)));
  if (!timed) co_return std::nullopt;
  co_return std::move(*timed);
}

std::string tool_timed_out_error(std::string_view name) {
  return fmt::format("Tool '{}' timed out after {}s", name, kToolCallTimeLimit.count());
}

}  // namespace orvane::agent
