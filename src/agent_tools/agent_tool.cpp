/*
 * Wraps a tool declaration and a function into one shareable tool object that answers name and
 * definition from the declaration and hands each execution to the function.
 */
#include "agent_tools/agent_tool.h"

#include <utility>

namespace orvane::agent {
namespace agent_tool {

class DeclaredTool final : public AgentTool {
 public:
  DeclaredTool(ToolDefinition definition, ToolBody body) : definition_(std::move(definition)), body_(std::move(body)) {}
  std::string name() const override { return definition_.name; }
  ToolDefinition definition() const override { return definition_; }
  ToolExecution execute(json::Value arguments, std::shared_ptr<ToolContext> context) const override {
    // Concurrent calls share this one function object, so anything that belongs to a single call
    // must live in the execution it returns.
    return body_(std::move(arguments), std::move(context));
  }

 private:
  ToolDefinition definition_;
  ToolBody body_;
};

}  // namespace agent_tool

std::shared_ptr<const AgentTool> make_declared_tool(ToolDefinition definition, ToolBody body) {
  return std::make_shared<agent_tool::DeclaredTool>(std::move(definition), std::move(body));
}

}  // namespace orvane::agent
