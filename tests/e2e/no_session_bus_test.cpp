// The real executable started without a session bus: one whose address names
// a socket nobody listens on, and one with no address at all (the desktop
// libraries then autolaunch a bus of the display's, which the tray never
// uses). It says so in its log and goes on: its windows come up, a second
// launch hands over to it, and it ends at SIGTERM as always.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "e2e/dictation_desktop.h"
#include "e2e/onboarding_walk.h"

namespace orvane {
namespace no_session_bus_test {

using namespace std::chrono_literals;

struct NoSessionBus : test::DictationDesktop {
  void SetUp() override { prepare(std::nullopt); }

  // The test's environment with `bus` in place of its session bus.
  std::vector<std::string> with_bus(const std::optional<std::string>& bus) const {
    std::vector<std::string> env;
    for (auto& entry : environment())
      if (!entry.starts_with("DBUS_SESSION_BUS_ADDRESS=")) env.push_back(entry);
    if (bus) env.push_back("DBUS_SESSION_BUS_ADDRESS=" + *bus);
    return env;
  }
};

TEST_F(NoSessionBus, TheAppLogsTheMissingBusAndKeepsRunning) {
  const std::optional<std::string> buses[] = {"unix:path=" + (home / "run/no-bus").string(), std::nullopt};
  for (const auto& bus : buses) {
    SCOPED_TRACE(bus.value_or("no address"));
    test::RunningChild app({ORVANE_EXECUTABLE}, with_bus(bus));
    ASSERT_TRUE(app.wait_for_output("[Onboarding] Step 0 (welcome) shown", 60s)) << app.output();
    EXPECT_TRUE(app.wait_for_output("[Setup] Tray icon unavailable (no D-Bus session bus", 30s)) << app.output();
    test::RunningChild second({ORVANE_EXECUTABLE}, with_bus(bus));
    EXPECT_EQ(second.stop(0, 30s), 0) << second.output();
    EXPECT_TRUE(app.wait_for_output("[Single Instance] Main window focused", 30s)) << app.output();
    EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
  }
}

}  // namespace no_session_bus_test
}  // namespace orvane
