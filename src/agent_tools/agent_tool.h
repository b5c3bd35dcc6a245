#pragma once
// The interface every tool a model may call implements. A tool object holds
// no mutable state (only construction switches), so one shared object serves
// concurrent calls from any runtime worker.
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "agent/tool_context.h"
#include "agent/tool_result.h"
#include "agent/wire/tool_types.h"
#include "json/value.h"

namespace orvane::agent {

// A tool call's outcome: the result, or the error text the model is given.
using ToolOutcome = std::expected<ToolResult, std::string>;
using ToolExecution = boost::asio::awaitable<ToolOutcome>;

class AgentTool {
 public:
  virtual ~AgentTool() = default;
  // The fixed name under which the model calls the tool.
  virtual std::string name() const = 0;
  virtual ToolDefinition definition() const = 0;
  // Starts one execution; nothing runs before the returned task is awaited.
  // `arguments` is the model's JSON, owned by this call.
  virtual ToolExecution execute(json::Value arguments, std::shared_ptr<ToolContext> context) const = 0;
};

// A tool body: what a declared tool runs for one call.
using ToolBody = std::function<ToolExecution(json::Value arguments, std::shared_ptr<ToolContext> context)>;

// A tool made of its declaration and its body; its name is the declaration's.
std::shared_ptr<const AgentTool> make_declared_tool(ToolDefinition definition, ToolBody body);

}  // namespace orvane::agent
