// The application's pages in the real desktop layer under Xvfb: every window
// of the window table loads its page from the embedded asset table, and each
// page calls real commands through the WebKitGTK bridge, some of them only
// after an earlier answer or a native event reached the page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <set>

#include "core/config_dir.h"
#include "fake_app/fake_application.h"
#include "platform/embedded_asset_table.h"
#include "platform/ipc_router.h"
#include "platform_linux/gtk_window_system.h"
#include "platform/window_table.h"
#include "support/temp_dir.h"
#include "support/x_display.h"

namespace orvane {
namespace webkit_pages_test {

using namespace std::chrono_literals;

// Passes every call on and remembers "<window> <command>".
class RecordingDispatcher final : public platform::CommandDispatcher {
 public:
  explicit RecordingDispatcher(platform::CommandDispatcher& inner) : inner_(inner) {}
  platform::CommandTask dispatch(platform::CommandRequest request, core::runtime::CancellationToken cancel) override {
    {
      std::lock_guard lock(mutex_);
      calls_.insert(request.window_label + " " + request.command);
    }
    return inner_.dispatch(std::move(request), std::move(cancel));
  }
  bool called(const std::string& window_and_command) {
    std::lock_guard lock(mutex_);
    return calls_.contains(window_and_command);
  }

 private:
  platform::CommandDispatcher& inner_;
  std::mutex mutex_;
  std::set<std::string> calls_;
};

TEST(FrontEndPages, EveryWindowLoadsItsPageAndCallsThroughTheBridge) {
  test::XDisplay xvfb(/*with_window_manager=*/false);
  ASSERT_TRUE(xvfb.ready()) << "Xvfb did not start";
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  test::TempDir home;
  core::ScopedConfigBaseOverride config_base(home.path());

  auto created = platform::linux_desktop::GtkWindowSystem::create(platform::front_end_assets(), {});
  ASSERT_TRUE(created) << created.error();
  std::shared_ptr<platform::linux_desktop::GtkWindowSystem> windows = std::move(*created);

  test::FakeApplication app(windows, {}, home / ".window-state.json");
  RecordingDispatcher application_calls(app.commands);
  RecordingDispatcher framework_calls(app.framework);
  platform::IpcRouter router(application_calls, framework_calls, app.runtime);
  auto setup = app.setup([&] { return windows->create_windows(platform::window_table(), router); });
  ASSERT_TRUE(setup) << setup.error();
  windows->load_pages();

  // The main page asks for the analytics identity only once the configuration's
  // answer came back through the bridge; the overlay asks for the status at mount.
  EXPECT_TRUE(windows->run_until(
      [&] { return application_calls.called("main get_user_id") && application_calls.called("overlay get_recording_status"); },
      30s));
  EXPECT_TRUE(application_calls.called("main get_bootstrap_config"));
  EXPECT_EQ(windows->evaluate_script("main", "location.protocol", 60s).value_or("failed"), "\"orvane-app:\"");
  EXPECT_FALSE(windows->evaluate_script("main", "throw new Error('refused')", 60s));

  // The small windows answer native events; an event reaches only a page that
  // has loaded, so it is sent again, every two seconds, until the page has answered.
  const auto answered = [&](const std::function<void()>& send, const std::function<bool()>& done) {
    auto next_send = std::chrono::steady_clock::now();
    return windows->run_until(
        [&] {
          if (done()) return true;
          if (std::chrono::steady_clock::now() >= next_send) {
            send();
            next_send = std::chrono::steady_clock::now() + 2s;
          }
          return false;
        },
        30s);
  };
  EXPECT_TRUE(answered(
      [&] {
        (void)windows->deliver("notification", "show-task-busy", "null");
        (void)windows->deliver(std::nullopt, "recording-status-changed", "\"idle\"");
      },
      [&] { return application_calls.called("notification hide_notification_window"); }));
  EXPECT_TRUE(answered(
      [&] { (void)windows->deliver(std::nullopt, "agent-event", R"({"type":"status_change","status":"cancelled"})"); },
      [&] { return application_calls.called("agent-log hide_agent_log_window"); }));
  EXPECT_TRUE(answered([&] { (void)windows->deliver("tray-menu", "orvane://blur", "null"); },
                       [&] { return framework_calls.called("tray-menu plugin:window|hide"); }));
}

}  // namespace webkit_pages_test
}  // namespace orvane
