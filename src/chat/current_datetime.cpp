/*
 * Reports the current time to the model in several forms. The tool's body ignores its arguments
 * and starts run, which reads the clock when the tool is executed, not when it is made.
 */
#include "chat/current_datetime.h"

#include "agent_tools/tool_declarations.h"
#include "chat/prompt_datetime.h"
#include "json/read_write.h"

namespace orvane::chat {

namespace current_datetime {

// Fixed English names: strftime's "%a" follows the process locale.
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// A coroutine of its own, taking what it needs by value: the tool's body only starts it.
agent::ToolExecution run(const core::Clock* clock) {
  const PromptDateTime now = format_prompt_datetime(*clock);
  const auto unix_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.instant.time_since_epoch()).count();
  // The values come from the one reading in `now`, so date, time and weekday cannot disagree
  // around midnight. tm_wday counts from Sunday as 0, which is why the names above start there.
  const orvane::json::Value output = {{"local_date", format_tm(now.local, "%Y-%m-%d")},
                                      {"local_datetime", local_rfc3339(now)},
                                      {"local_time", format_tm(now.local, "%H:%M:%S")},
                                      {"timezone_abbreviation", now.zone_text},
                                      {"unix_ms", unix_ms},
                                      {"utc_datetime", utc_rfc3339(now)},
                                      {"utc_offset", now.zone_text},
                                      {"weekday", kWeekdays[now.local.tm_wday]}};
  agent::ToolResult result;
  result.title = "当前日期与时间";
  result.output = orvane::json::write_pretty(output);
  result.preview = summary_time(now);
  co_return result;
}

}  // namespace current_datetime

std::shared_ptr<const agent::AgentTool> make_current_datetime_tool(const core::Clock& clock) {
  // Only the pointer is passed on: were this lambda itself the coroutine, its capture would live
  // in the closure, which could be gone before the coroutine resumes.
  auto body = [clock = &clock](orvane::json::Value, std::shared_ptr<agent::ToolContext>) {
    return current_datetime::run(clock);
  };
  return agent::make_declared_tool(agent::current_datetime_tool_definition(), std::move(body));
}

}  // namespace orvane::chat
