// What the application leaves for the moment its first page is up runs once,
// after that page's load has started and before any page is answered; for a
// hidden first window, which shows nothing to wait for, at once. Its own
// executable: each case builds a window system of its own, which serves the
// application's scheme while it lives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/runtime/runtime.h"
#include "platform/framework_commands.h"
#include "platform/ipc_router.h"
#include "platform_linux/gtk_window_system.h"
#include "platform_linux/xdg_autostart.h"
#include "platform_linux/xdg_opener.h"
#include "platform/test_pages.h"
#include "platform/window_table.h"

namespace orvane::platform {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::Each;
using ::testing::Not;

// What happened, in order: "up" and each command a page sent.
class EventLog {
 public:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
};

class LoggedCommands final : public CommandDispatcher {
 public:
  explicit LoggedCommands(EventLog& log) : log_(log) {}
  CommandTask dispatch(CommandRequest request, core::runtime::CancellationToken) override {
    log_.add("command " + request.command);
    co_return nlohmann::json(nullptr);
  }

 private:
  EventLog& log_;
};

struct MainWindowOnly {
  EventLog log;
  core::runtime::Runtime runtime;
  LoggedCommands commands{log};
  linux_desktop::XdgOpener opener{"true"};
  linux_desktop::XdgAutostart autostart{"/nonexistent/orvane.desktop", "/usr/bin/orvane"};
  std::unique_ptr<linux_desktop::GtkWindowSystem> windows;
  std::unique_ptr<FrameworkCommands> framework;
  std::unique_ptr<IpcRouter> router;

  explicit MainWindowOnly(bool shown) {
    auto created = linux_desktop::GtkWindowSystem::create(test_pages(), {});
    if (!created) throw std::runtime_error(created.error());
    windows = std::move(*created);
    framework = std::make_unique<FrameworkCommands>(FrameworkServices{*windows, opener, autostart, {}, {}});
    router = std::make_unique<IpcRouter>(commands, *framework, runtime);
    if (auto made = windows->create_windows({&window_table().front(), 1}, *router); !made) {
      throw std::runtime_error(made.error());
    }
    if (shown) (void)windows->window(kMainWindow)->show();
  }

  size_t ups() {
    const auto events = log.events();
    return static_cast<size_t>(std::count(events.begin(), events.end(), "up"));
  }
};

TEST(FirstPageUp, AShownWindowsPageIsUpOnceBeforeAnyOfItsCommandsIsHandled) {
  MainWindowOnly desktop(/*shown=*/true);
  desktop.windows->load_pages([&] { desktop.log.add("up"); });
  EXPECT_EQ(desktop.ups(), 0u) << "up before the page could load";

  ASSERT_TRUE(desktop.windows->run_until([&] { return desktop.log.events().size() >= 3; }, 30s));
  const auto events = desktop.log.events();
  EXPECT_EQ(events.front(), "up");
  EXPECT_THAT(std::vector(events.begin() + 1, events.end()), Each(Not("up")));
  EXPECT_THAT(events, Contains("command report"));
}

TEST(FirstPageUp, AHiddenWindowsPageIsUpBeforeItStartsLoading) {
  MainWindowOnly desktop(/*shown=*/false);
  desktop.windows->load_pages([&] { desktop.log.add("up"); });
  EXPECT_EQ(desktop.ups(), 1u);

  ASSERT_TRUE(desktop.windows->run_until([&] { return desktop.log.events().size() >= 3; }, 30s));
  EXPECT_EQ(desktop.ups(), 1u);
}

}  // namespace
}  // namespace orvane::platform
