// Links of the application's schemes reach it through the desktop: the real
// executable registers its handler entry, and the desktop's opener starts a
// second launch that hands the link to the running instance. A login
// callback's token never shows in a process listing.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/app_environment.h"
#include "support/child_process.h"
#include "support/process_state.h"
#include "support/running_child.h"
#include "support/temp_dir.h"
#include "support/x_display.h"

namespace orvane::app {
namespace {

using namespace std::chrono_literals;

TEST(DeepLinkLaunch, TheDesktopOpenerHandsALinkToTheRunningInstance) {
  test::XDisplay xvfb(/*with_window_manager=*/false);
  ASSERT_FALSE(xvfb.name().empty()) << "Xvfb did not start";
  test::TempDir home;
  std::filesystem::create_directories(home / "run");
  std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
  const auto environment = test::app_environment(xvfb.name(), home.path());

  test::RunningChild app({ORVANE_EXECUTABLE, "app.kestova.desktop://auth/callback?state=s#access_token=cold-secret"},
                         environment);
  ASSERT_TRUE(app.wait_for_output("[Setup] Emitted backend-ready", 60s)) << app.output();
  EXPECT_EQ(test::command_line_of(app.pid()).find("cold-secret"), std::string::npos);

  // The handler is registered off the start-up path.
  const auto entry = home / "data/applications/com.orvane.voice-typing.desktop";
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::string handler;
  const auto handler_of = [&](const char* scheme) {
    return test::run_child({"/usr/bin/xdg-mime", "query", "default", std::string("x-scheme-handler/") + scheme}, {},
                           environment)
        .out;
  };
  while (std::chrono::steady_clock::now() < deadline) {
    handler = handler_of("app.kestova.desktop");
    if (handler == "com.orvane.voice-typing.desktop\n") break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(handler, "com.orvane.voice-typing.desktop\n");
  EXPECT_EQ(handler_of("orvane"), "com.orvane.voice-typing.desktop\n");
  ASSERT_TRUE(std::filesystem::exists(entry));

  const auto opened = test::run_child(
      {"/usr/bin/xdg-open", "app.kestova.desktop://auth/callback?state=s#access_token=warm-secret"}, {}, environment);
  EXPECT_EQ(opened.exit_code, 0) << opened.out << opened.err;
  EXPECT_TRUE(app.wait_for_output("[DeepLink] Forwarding 1 OAuth callback URL(s) from single-instance args", 30s))
      << app.output();
  EXPECT_EQ(test::command_line_of(app.pid()).find("secret"), std::string::npos);
  EXPECT_EQ(app.output().find("secret"), std::string::npos) << app.output();
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0);
}

}  // namespace
}  // namespace orvane::app
