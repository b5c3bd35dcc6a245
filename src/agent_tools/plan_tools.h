#pragma once
// The bodies of the plan and respond tools. Their arguments are what the
// loops read; the bodies only check the plan and acknowledge the reply.
#include <cstddef>
#include <memory>
#include <span>

#include "agent_records/events.h"
#include "agent_tools/agent_tool.h"

namespace orvane::agent {

// 1 to 10 steps, each {"step": text, "status": "pending" | "in_progress" |
// "completed"}, at most one in progress; step texts over 200 characters are
// cut to 200 and "...". The result's data holds "plan_steps" and
// "plan_explanation"; output and preview are "{completed}/{steps} steps completed".
ToolExecution execute_plan_tool(json::Value arguments, std::shared_ptr<ToolContext> context);
// Reads nothing; always "响应已送达".
ToolExecution execute_respond_tool(json::Value arguments, std::shared_ptr<ToolContext> context);

std::size_t count_completed_plan_steps(std::span<const PlanStep> steps);

// The two tools as registered: their declarations with these bodies.
std::shared_ptr<const AgentTool> make_plan_tool();
std::shared_ptr<const AgentTool> make_respond_tool();

}  // namespace orvane::agent
