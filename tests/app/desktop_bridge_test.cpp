// A page in a real web view (WebKitGTK on a private Xvfb display) calls the
// application's own command table through the bridge: it gets the table's
// answers and errors, and its quit_app ends the event loop with exit code 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/runtime/runtime.h"
#include "fake_app/fake_application.h"
#include "platform/ipc_router.h"
#include "platform_linux/gtk_window_system.h"
#include "platform/window_table.h"
#include "state/app_state.h"
#include "support/x_display.h"

namespace orvane::platform {
const EmbeddedAssetTable& bridge_test_pages();
}

namespace orvane::app {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Everything goes to the real command table except "report", through which
// the page hands over what it got.
class ReportingCommands final : public platform::CommandDispatcher {
 public:
  explicit ReportingCommands(platform::CommandDispatcher& real) : real_(real) {}

  platform::CommandTask dispatch(platform::CommandRequest request, core::runtime::CancellationToken cancel) override {
    if (request.command != "report") return real_.dispatch(std::move(request), std::move(cancel));
    {
      std::lock_guard lock(mutex_);
      report_ = request.args;
    }
    return answer_null();
  }
  std::optional<json> report() {
    std::lock_guard lock(mutex_);
    return report_;
  }

 private:
  platform::CommandDispatcher& real_;
  std::mutex mutex_;
  std::optional<json> report_;

  static platform::CommandTask answer_null() { co_return json(nullptr); }
};

// Threads of this process named after the runtime's pools. The process-wide
// HTTP clients' threads ("orvane-http") are not the application's: they live
// as long as the process, whichever test made the first request.
// The runtime's worker and blocking threads of this process, by thread id.
std::set<std::string> runtime_threads() {
  const core::runtime::RuntimeOptions pools;
  std::set<std::string> ids;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == pools.worker_thread_name || name == pools.blocking_thread_name) ids.insert(task.path().filename());
  }
  return ids;
}

TEST(DesktopBridge, APageCallsTheCommandTableAndQuitsTheApplication) {
  test::XDisplay xvfb(/*with_window_manager=*/false);
  ASSERT_TRUE(xvfb.ready()) << "Xvfb did not start";
  // Threads of runtimes that other tests of this process left are not this application's.
  const std::set<std::string> before = runtime_threads();

  std::shared_ptr<platform::linux_desktop::GtkWindowSystem> windows =
      platform::linux_desktop::GtkWindowSystem::create(platform::bridge_test_pages(), {}).value();
  test::FakeApplication app(windows);
  app.on_exit = [&windows](int) { windows->quit(); };
  app.states.state.manage(state::new_app_state());

  ReportingCommands commands(app.commands);
  platform::IpcRouter router(commands, app.framework, app.runtime);
  ASSERT_TRUE(windows->create_windows(platform::window_table().first(1), router));  // "main"
  windows->load_pages();

  EXPECT_TRUE(windows->run_until([&] { return app.exits > 0; }, 60s)) << "the page never quit";
  EXPECT_EQ(app.exit_code, 0);

  const json seen = commands.report().value_or(json());
  EXPECT_EQ(seen["edition"]["ok"]["build_flavor"], "public") << seen.dump();
  EXPECT_EQ(seen["autostart"], json({{"ok", false}}));
  EXPECT_EQ(seen["theme"], json({{"ok", nullptr}}));
  EXPECT_EQ(windows->window("main")->theme(), platform::Theme::dark);
  EXPECT_EQ(seen["unknown"], json({{"error", "Command quit_ap not found"}}));
  EXPECT_EQ(seen["missing"],
            json({{"error",
                   "invalid args `notificationType` for command `show_notification_window`: command "
                   "show_notification_window missing required key notificationType"}}));

  app.application.shutdown();
  std::set<std::string> outlived;
  std::ranges::set_difference(runtime_threads(), before, std::inserter(outlived, outlived.end()));
  EXPECT_EQ(outlived, std::set<std::string>()) << "a worker or blocking thread outlived the quit";
}

}  // namespace
}  // namespace orvane::app
