// The chat's current_datetime tool at a fixed moment in Asia/Shanghai.
#include <gtest/gtest.h>

#include "chat/current_datetime.h"
#include "core/runtime/runtime.h"
#include "support/scoped_time_zone.h"

namespace orvane::chat {
namespace {

TEST(CurrentDatetime, GivesTheMomentLocalAndUtc) {
  test::ScopedTimeZone zone("Asia/Shanghai");
  // 2025-03-04 09:05:07.250 +08:00
  core::ManualClock clock{std::chrono::system_clock::time_point(std::chrono::milliseconds(1741050307250))};
  // With no worker threads the spawned task advances only inside run_until_idle, which therefore
  // has to come before the join.
  core::runtime::Runtime runtime{{.worker_threads = 0, .virtual_time = true}};
  auto tool = make_current_datetime_tool(clock);
  EXPECT_EQ(tool->name(), "current_datetime");
  auto task = runtime.spawn(tool->execute(orvane::json::Value{{"ignored", 1}}, nullptr));
  runtime.run_until_idle();
  const auto result = std::move(task).join().value();
  ASSERT_TRUE(result) << result.error();
  // The moment is 01:05:07.250 UTC, and eight hours more give 09:05:07 local. The quarter second
  // is cut from the texts and remains only in unix_ms. The abbreviation is the numeric offset, and
  // the argument passed in has no effect.
  EXPECT_EQ(result->output, R"({
  "local_date": "2025-03-04",
  "local_datetime": "2025-03-04T09:05:07+08:00",
  "local_time": "09:05:07",
  "timezone_abbreviation": "+08:00",
  "unix_ms": 1741050307250,
  "utc_datetime": "2025-03-04T01:05:07Z",
  "utc_offset": "+08:00",
  "weekday": "Tue"
})");
  EXPECT_EQ(result->title, "当前日期与时间");
  EXPECT_EQ(result->preview, "2025-03-04 09:05:07 +08:00");
}

}  // namespace
}  // namespace orvane::chat
