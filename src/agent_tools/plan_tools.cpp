/*
 * Checks a plan handed over as JSON arguments and gives it back as structured result data, and
 * answers a reply call with one fixed text. The plan body first turns the arguments into typed
 * steps, stopping at the first rule broken, and then builds its result from those steps rather
 * than from the raw arguments. Neither body uses its tool context, so nothing is carried from one
 * call to the next. The functions at the end pair these bodies with their declarations.
 */
#include "agent_tools/plan_tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "agent/steering_tools.h"
#include "core/text.h"

namespace orvane::agent {
namespace plan_tools {

constexpr std::size_t kMaxSteps = 10;
constexpr std::size_t kMaxStepChars = 200;
constexpr std::string_view kResponded = "响应已送达";

bool is_plan_status(std::string_view status) {
  return status == "pending" || status == "in_progress" || status == "completed";
}

// Returns either the whole plan or the error for the first problem met; a partly read plan is
// never handed out.
Result<std::vector<PlanStep>> read_steps(const json::Value& arguments) {
  const json::Value* steps = json::find_member(arguments, "steps");
  if (steps == nullptr || !steps->is_array()) return std::unexpected("Missing required parameter: steps (must be an array)");
  if (steps->empty()) return std::unexpected("Plan must have at least 1 step");
  if (steps->size() > kMaxSteps) return std::unexpected(fmt::format("Plan exceeds maximum of {} steps", kMaxSteps));
  std::vector<PlanStep> plan;
  std::size_t in_progress = 0;
  // Counts from 1 so that errors number steps as a reader would: a second element without a status
  // gives "Step 2 missing 'status' field".
  for (std::size_t n = 1; n <= steps->size(); ++n) {
    const json::Value& element = (*steps)[n - 1];
    const json::Value* step = json::find_member(element, "step");
    if (step == nullptr || !step->is_string()) return std::unexpected(fmt::format("Step {} missing 'step' field", n));
    const json::Value* status = json::find_member(element, "status");
    if (status == nullptr || !status->is_string()) return std::unexpected(fmt::format("Step {} missing 'status' field", n));
    const std::string& status_text = status->get_ref<const std::string&>();
    if (!is_plan_status(status_text)) {
      return std::unexpected(
          fmt::format("Step {} has invalid status '{}'. Must be pending/in_progress/completed", n, status_text));
    }
    if (status_text == "in_progress") ++in_progress;
    // An overlong text is shortened here instead of refused, so the length of a step cannot fail a
    // plan.
    plan.push_back({core::truncate_chars_with_ellipsis(step->get_ref<const std::string&>(), kMaxStepChars), status_text});
  }
  // Tested after the loop, so a malformed step anywhere is reported before a surplus of steps in
  // progress.
  if (in_progress > 1) return std::unexpected("Plan can contain at most one in_progress step");
  return plan;
}

}  // namespace plan_tools

std::size_t count_completed_plan_steps(std::span<const PlanStep> steps) {
  return static_cast<std::size_t>(
      std::count_if(steps.begin(), steps.end(), [](const PlanStep& step) { return step.status == "completed"; }));
}

ToolExecution execute_plan_tool(json::Value arguments, std::shared_ptr<ToolContext>) {
  auto steps = plan_tools::read_steps(arguments);
  if (!steps) co_return std::unexpected(std::move(steps.error()));
  json::Value listed = json::Value::array();
  // Copies the checked steps, so the list carries the shortened texts and drops other members the
  // caller put in a step.
  for (const PlanStep& step : *steps) listed.push_back({{"step", step.step}, {"status", step.status}});
  // Optional: a missing explanation, or one that is not a string, becomes null in the data and
  // raises no error.
  const json::Value* explanation = json::find_member(arguments, "explanation");
  // An empty output would leave the model nothing to read: it gets the count too.
  const std::string progress = fmt::format("{}/{} steps completed", count_completed_plan_steps(*steps), steps->size());
  co_return ToolResult{
      .title = "plan",
      .output = progress,
      .preview = progress,
      .data = json::Value{{"plan_steps", std::move(listed)},
                          {"plan_explanation", explanation != nullptr && explanation->is_string() ? *explanation : json::Value()}},
  };
}

ToolExecution execute_respond_tool(json::Value, std::shared_ptr<ToolContext>) {
  co_return ToolResult{.title = "respond",
                       .output = std::string(plan_tools::kResponded),
                       .preview = std::string(plan_tools::kResponded)};
}

std::shared_ptr<const AgentTool> make_plan_tool() { return make_declared_tool(plan_tool_definition(), execute_plan_tool); }

std::shared_ptr<const AgentTool> make_respond_tool() {
  return make_declared_tool(respond_tool_definition(), execute_respond_tool);
}

}  // namespace orvane::agent
