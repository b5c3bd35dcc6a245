#include "chat/current_datetime.h"

#include <ctime>

#include <fmt/format.h>

#include "agent/tools/tool_declarations.h"
#include "json/read_write.h"

namespace orvane::chat {

namespace current_datetime {

std::tm local_tm(std::time_t seconds) {
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return local;
}

std::string formatted(const std::tm& time, const char* format) {
  char buffer[64];
  const std::size_t n = std::strftime(buffer, sizeof buffer, format, &time);
  return std::string(buffer, n);
}

std::string offset_of(const std::tm& local) {
  const long offset = local.tm_gmtoff;
  const long magnitude = offset < 0 ? -offset : offset;
  return fmt::format("{}{:02}:{:02}", offset < 0 ? '-' : '+', magnitude / 3600, (magnitude % 3600) / 60);
}

}  // namespace current_datetime

std::string local_utc_offset(std::chrono::system_clock::time_point time) {
  return current_datetime::offset_of(current_datetime::local_tm(std::chrono::system_clock::to_time_t(time)));
}

namespace current_datetime {

// A coroutine of its own, taking what it needs by value: the tool's body only starts it.
agent::ToolExecution run(const core::Clock* clock_source) {
  const core::Clock& clock = *clock_source;
  const auto now = clock.now_utc();
  const auto unix_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(unix_ms / 1000 - (unix_ms % 1000 < 0 ? 1 : 0));  // floor
  const std::tm local = local_tm(seconds);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  const std::string offset = offset_of(local);
  const orvane::json::Value output = {{"local_date", formatted(local, "%Y-%m-%d")},
                                      {"local_datetime", formatted(local, "%Y-%m-%dT%H:%M:%S") + offset},
                                      {"local_time", formatted(local, "%H:%M:%S")},
                                      {"timezone_abbreviation", offset},
                                      {"unix_ms", unix_ms},
                                      {"utc_datetime", formatted(utc, "%Y-%m-%dT%H:%M:%SZ")},
                                      {"utc_offset", offset},
                                      {"weekday", formatted(local, "%a")}};
  agent::ToolResult result;
  result.title = "当前日期与时间";
  result.output = orvane::json::write_pretty(output);
  result.preview = formatted(local, "%Y-%m-%d %H:%M:%S ") + offset;
  co_return result;
}

}  // namespace current_datetime

std::shared_ptr<const agent::AgentTool> make_current_datetime_tool(const core::Clock& clock) {
  auto body = [clock = &clock](orvane::json::Value, std::shared_ptr<agent::ToolContext>) {
    return current_datetime::run(clock);
  };
  return agent::make_declared_tool(agent::current_datetime_tool_definition(), std::move(body));
}

}  // namespace orvane::chat
