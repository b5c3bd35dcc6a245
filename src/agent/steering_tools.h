#pragma once
// The two tools that steer a run without touching anything outside it: the
// declarations of `plan` (the model's work plan and its progress) and of
// `respond` (the run's final answer and how it is delivered), and the reading
// of a respond call into a delivery, which the agent loop and the Codex
// bridge do instead of executing it.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "agent_records/run_records.h"
#include "agent/reply_checks/reply_bundle.h"
#include "agent/reply_checks/visible_actions.h"
#include "agent/tool_context.h"
#include "agent/wire/tool_types.h"
#include "json/value.h"

namespace orvane::agent {

ToolDefinition plan_tool_definition();
ToolDefinition respond_tool_definition();

// How the run's answer reaches the user. The bundle is present exactly for
// `reply_bundle`; `text` is then its body (a second copy of bundle->text).
struct RespondDelivery {
  RespondOutputMode mode = RespondOutputMode::paste_at_cursor;
  std::string text{};
  std::optional<ReplyBundle> bundle{};
};

// The delivery a respond call asks for, or the correction the model is
// given (its callers prefix "Error: "). Reads the visible actions and the
// run's attachment ledger, changes neither; reopens the bundle's files on
// the blocking pool.
boost::asio::awaitable<std::expected<RespondDelivery, std::string>> interpret_respond_call(
    json::Value arguments, const VisibleActionTracker& visible_actions, std::shared_ptr<ToolContext> context);

}  // namespace orvane::agent
