#pragma once
// A tool as the model is told of it, and one call of a tool as a model turn
// gives it (the wire's own type, named here for the agent).
#include <string>

#include "agent/parameter_schema.h"
#include "ai/wire/tool_call.h"

namespace orvane::agent {

struct ToolDefinition {
  std::string name{};
  std::string description{};  // written also when empty
  ParameterSchema parameters{};
};

using ai::wire::ToolCall;

}  // namespace orvane::agent
