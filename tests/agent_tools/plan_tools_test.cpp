// The plan tool's checks and result, and the respond tool's fixed answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent_tools/plan_tools.h"
#include "core/runtime/runtime.h"

namespace orvane::agent {
namespace {

using json::Value;

// Checks the plan tool's validation and result data, and the respond tool's fixed reply, by
// running their executions directly without a registry or a context. run() builds a new runtime
// for each execution, with no worker threads, so run_until_idle() must carry the task to its end
// before join() takes the outcome. step() and steps_of() build the JSON plans that the tests pass
// in and, for the result, expect back.
ToolOutcome run(ToolExecution execution) {
  core::runtime::Runtime runtime{{.worker_threads = 0}};
  auto task = runtime.spawn(std::move(execution));
  runtime.run_until_idle();
  return *std::move(task).join();
}

Value step(std::string text, std::string status) { return {{"step", std::move(text)}, {"status", std::move(status)}}; }

// Texts count from s0, so steps_of(11) ends at s10 and is one step over the limit of ten.
Value steps_of(std::size_t count, const std::string& status = "pending") {
  Value steps = Value::array();
  for (std::size_t i = 0; i < count; ++i) steps.push_back(step("s" + std::to_string(i), status));
  return steps;
}

TEST(PlanTool, RefusalsInTheirOrder) {
  struct Case {
    const char* name;
    Value arguments;
    std::string error;
  };
  // The checks go from the array itself to its length, then to the fields of each step, and last
  // to the plan as a whole. Step numbers in the errors start at 1.
  for (const Case& c : std::vector<Case>{
           {"no steps", Value::object(), "Missing required parameter: steps (must be an array)"},
           {"steps an object", {{"steps", {{"step", "a"}}}}, "Missing required parameter: steps (must be an array)"},
           {"steps a string", {{"steps", "do it"}}, "Missing required parameter: steps (must be an array)"},
           {"empty", {{"steps", Value::array()}}, "Plan must have at least 1 step"},
           {"eleven", {{"steps", steps_of(11)}}, "Plan exceeds maximum of 10 steps"},
           {"a string step", {{"steps", Value::array({"read the file"})}}, "Step 1 missing 'step' field"},
           {"no status", {{"steps", Value::array({step("a", "pending"), {{"step", "b"}}})}}, "Step 2 missing 'status' field"},
           {"numeric status", {{"steps", Value::array({{{"step", "a"}, {"status", 1}}})}}, "Step 1 missing 'status' field"},
           {"done before two in progress",
            {{"steps", Value::array({step("a", "in_progress"), step("b", "in_progress"), step("c", "done")})}},
            "Step 3 has invalid status 'done'. Must be pending/in_progress/completed"},
           {"capital C", {{"steps", Value::array({step("a", "Completed")})}},
            "Step 1 has invalid status 'Completed'. Must be pending/in_progress/completed"},
           {"two in progress", {{"steps", Value::array({step("a", "in_progress"), step("b", "in_progress")})}},
            "Plan can contain at most one in_progress step"},
       }) {
    EXPECT_EQ(run(execute_plan_tool(c.arguments, nullptr)).error(), c.error) << c.name;
  }
}

TEST(PlanTool, ResultCarriesTheStepsAndTheCount) {
  // One character over the limit: this text comes back as 200 characters plus "...", while the
  // step of exactly 200 stays whole.
  const std::string long_step(201, 'x');
  // A non-string explanation is not refused but becomes null in the data, and the unknown key is
  // dropped.
  const auto result = run(execute_plan_tool(
      {{"steps", Value::array({step("read", "completed"), step(long_step, "in_progress"), step(std::string(200, 'y'), "pending")})},
       {"explanation", 42},
       {"other", true}},
      nullptr));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->title, "plan");
  // Only completed steps count; the one in progress does not.
  EXPECT_EQ(result->output, "1/3 steps completed");
  EXPECT_EQ(result->preview, "1/3 steps completed");
  EXPECT_FALSE(result->truncated);
  EXPECT_EQ(result->data, (Value{{"plan_steps", Value::array({step("read", "completed"),
                                                              step(std::string(200, 'x') + "...", "in_progress"),
                                                              step(std::string(200, 'y'), "pending")})},
                                 {"plan_explanation", nullptr}}));
  // Ten steps are the largest plan accepted, and a string explanation is passed through.
  const auto ten = run(execute_plan_tool({{"steps", steps_of(10, "completed")}, {"explanation", "all done"}}, nullptr));
  EXPECT_EQ(ten->output, "10/10 steps completed");
  EXPECT_EQ((*ten->data)["plan_explanation"], "all done");
  // An empty step text is accepted, unlike a missing one, and a plan need not have a step in
  // progress.
  EXPECT_EQ(run(execute_plan_tool({{"steps", Value::array({step("", "pending")})}}, nullptr))->output, "0/1 steps completed");
}

TEST(RespondTool, AcknowledgesWithoutArguments) {
  // Null arguments are enough here, and the output and preview carry the same text.
  EXPECT_EQ(run(execute_respond_tool(Value(), nullptr)),
            (ToolOutcome(ToolResult{.title = "respond", .output = "响应已送达", .preview = "响应已送达"})));
}

}  // namespace
}  // namespace orvane::agent
