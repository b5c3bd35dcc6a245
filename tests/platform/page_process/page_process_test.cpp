// A killed web process (as WebKit crashes or the out-of-memory killer do)
// takes every window's page with it, as the windows share one: each page
// loads again, calls and events reach it as before, and a process that keeps
// ending is started three times, then no more: a native message says so and
// loads them again when asked, with the same allowance once more. Its own executable: each case
// builds a window system of its own, which serves the application's scheme
// while it lives.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/runtime/runtime.h"
#include "log/log.h"
#include "platform/framework_commands.h"
#include "platform/ipc_router.h"
#include "platform/test_pages.h"
#include "platform/window_table.h"
#include "platform_linux/gtk_window_system.h"
#include "platform_linux/xdg_autostart.h"
#include "platform_linux/xdg_opener.h"
#include "support/process_state.h"

namespace orvane::platform {
namespace {

using namespace std::chrono_literals;

constexpr const char* kWebProcess = "WebKitWebProces";
constexpr const char* kStopped =
    "[Window] The pages' web process ended 4 times within a minute; the pages are not loaded again";

// How often each window's page reported each step.
class CountedReports final : public CommandDispatcher {
 public:
  CommandTask dispatch(CommandRequest request, core::runtime::CancellationToken) override {
    if (request.command == "report") {
      std::lock_guard lock(mutex_);
      ++counts_[request.window_label + " " + request.args.value("step", "")];
    }
    co_return nlohmann::json(nullptr);
  }
  int count(const std::string& label, const std::string& step) {
    std::lock_guard lock(mutex_);
    return counts_[label + " " + step];
  }

 private:
  std::mutex mutex_;
  std::map<std::string, int> counts_;
};

// The window system's shown message dialog, or null.
GtkWidget* shown_message() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) found = GTK_WIDGET(item->data);
  }
  g_list_free(windows);
  return found;
}

// The message's headline and explanation, one a line.
std::string message_texts(GtkWidget* message) {
  gchar* headline = nullptr;
  gchar* explanation = nullptr;
  g_object_get(message, "text", &headline, "secondary-text", &explanation, nullptr);
  std::string texts = std::string(headline != nullptr ? headline : "") + "\n" + (explanation != nullptr ? explanation : "");
  g_free(headline);
  g_free(explanation);
  return texts;
}

struct FiveWindows {
  log::Capture log;
  CountedReports commands;
  linux_desktop::XdgOpener opener{"true"};
  linux_desktop::XdgAutostart autostart{"/nonexistent/orvane.desktop", "/usr/bin/orvane"};
  std::unique_ptr<linux_desktop::GtkWindowSystem> windows;
  std::unique_ptr<FrameworkCommands> framework;
  std::unique_ptr<IpcRouter> router;
  // Goes first, as the application's runtime ends before its windows and
  // commands: the router only aborts its calls, and a call still starting
  // would dispatch to the commands while they are destroyed.
  core::runtime::Runtime runtime;

  FiveWindows() {
    auto created = linux_desktop::GtkWindowSystem::create(test_pages(), {});
    if (!created) throw std::runtime_error(created.error());
    windows = std::move(*created);
    framework = std::make_unique<FrameworkCommands>(FrameworkServices{*windows, opener, autostart, {}, {}});
    router = std::make_unique<IpcRouter>(commands, *framework, runtime);
    if (auto made = windows->create_windows(window_table(), *router); !made) throw std::runtime_error(made.error());
    (void)windows->window(kMainWindow)->show();
    windows->load_pages();
  }

  // The windows whose test page reports (the overlay's page does not).
  static std::vector<std::string> reporting_windows() { return {"main", "tray-menu", "notification", "agent-log"}; }

  bool every_page_ready(int times) {
    return windows->run_until(
        [&] {
          return std::ranges::all_of(reporting_windows(),
                                     [&](const std::string& label) { return commands.count(label, "ready") >= times; });
        },
        60s);
  }
  bool log_holds(const std::string& text, std::size_t times = 1) {
    return windows->run_until(
        [&] {
          const auto messages = log.messages();
          return static_cast<std::size_t>(std::ranges::count(messages, text)) >= times;
        },
        60s);
  }
  // Kills the pages' web process once it runs; true when there was one.
  bool kill_web_process() {
    std::vector<pid_t> running;
    if (!windows->run_until([&] { return !(running = test::descendants_named(::getpid(), kWebProcess)).empty(); },
                            60s)) {
      return false;
    }
    for (pid_t pid : running) ::kill(pid, SIGKILL);
    return true;
  }
};

TEST(PageProcess, EveryPageLoadsAgainAfterTheirWebProcessIsKilled) {
  FiveWindows desktop;
  ASSERT_TRUE(desktop.every_page_ready(1));
  ASSERT_TRUE(desktop.windows->run_until([] { return !test::descendants_named(::getpid(), kWebProcess).empty(); }, 60s));
  ASSERT_EQ(test::descendants_named(::getpid(), kWebProcess).size(), 1u) << "the pages share one process";

  ASSERT_TRUE(desktop.kill_web_process());
  ASSERT_TRUE(desktop.every_page_ready(2));
  for (const WindowSpec& window : window_table()) {
    EXPECT_TRUE(desktop.log_holds("[Window] The web process of the " + std::string(window.label) +
                                  " page crashed; the page loads again"))
        << window.label;
    EXPECT_TRUE(desktop.log_holds("[Window] The " + std::string(window.label) + " page is loaded again")) << window.label;
  }
  EXPECT_EQ(test::descendants_named(::getpid(), kWebProcess).size(), 1u) << "the pages share the new process too";

  // Events reach the pages that came back, and their calls are answered.
  ASSERT_TRUE(desktop.windows->deliver(std::nullopt, "native-ping", R"({"n":1})"));
  EXPECT_TRUE(desktop.windows->run_until([&] { return desktop.commands.count("notification", "event") == 1; }, 30s));
  EXPECT_TRUE(desktop.windows->run_until([&] { return desktop.commands.count("main", "event") == 1; }, 30s));
  EXPECT_EQ(desktop.windows->window(kMainWindow)->is_visible(), true);
}

TEST(PageProcess, AWebProcessThatKeepsEndingIsStoppedWithAMessageThatLoadsThePagesAgainWhenAsked) {
  FiveWindows desktop;
  ASSERT_TRUE(desktop.every_page_ready(1));
  for (int kill = 1; kill <= 4; ++kill) {
    ASSERT_TRUE(desktop.kill_web_process()) << "kill " << kill;
    if (kill < 4) {
      ASSERT_TRUE(desktop.log_holds("[Window] The main page is loaded again", static_cast<std::size_t>(kill)))
          << "kill " << kill;
    }
  }
  ASSERT_TRUE(desktop.log_holds(kStopped));
  EXPECT_TRUE(test::descendants_named(::getpid(), kWebProcess).empty());

  // The window system says so itself, and a window that takes the keyboard shows its message in its place.
  GtkWidget* message = nullptr;
  ASSERT_TRUE(desktop.windows->run_until([&] { return (message = shown_message()) != nullptr; }, 60s));
  EXPECT_EQ(message_texts(message), "页面多次意外退出，已停止重新加载\n"
                                    "为避免反复崩溃，Orvane 不再自动重新加载页面。你可以重新加载页面，或退出 Orvane。");
  gtk_widget_hide(message);
  auto tray_menu = desktop.windows->window(kTrayMenuWindow);
  ASSERT_TRUE(tray_menu->show());
  EXPECT_EQ(tray_menu->is_visible(), false);
  ASSERT_EQ(shown_message(), message);

  // 重新加载 starts the pages again, with a crash-loop allowance of their own.
  gtk_dialog_response(GTK_DIALOG(message), 1);
  EXPECT_EQ(shown_message(), nullptr);
  EXPECT_TRUE(desktop.log_holds("[Window] The pages load again at the user's request"));
  // The main page loaded again after each of the first three kills, the others only now.
  for (const WindowSpec& window : window_table()) {
    const std::size_t reloads = window.label == kMainWindow ? 4 : 1;
    EXPECT_TRUE(desktop.log_holds("[Window] The " + std::string(window.label) + " page is loaded again", reloads))
        << window.label;
  }
  ASSERT_TRUE(tray_menu->show());
  EXPECT_EQ(tray_menu->is_visible(), true);

  // The user's reload is not counted as a crash: three more kills load the pages again, the fourth stops them.
  for (int kill = 1; kill <= 4; ++kill) {
    ASSERT_TRUE(desktop.kill_web_process()) << "kill " << kill << " after the reload";
    if (kill < 4) {
      ASSERT_TRUE(desktop.log_holds("[Window] The main page is loaded again", static_cast<std::size_t>(4 + kill)))
          << "kill " << kill << " after the reload";
    }
  }
  ASSERT_TRUE(desktop.log_holds(kStopped, 2));
  EXPECT_TRUE(desktop.windows->run_until([] { return shown_message() != nullptr; }, 10s));
  const auto messages = desktop.log.messages();
  EXPECT_EQ(std::ranges::count(messages, "[Window] The main page is loaded again"), 7);
}

// The resident memory of `pid`, in MB.
double resident_mb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

TEST(PageProcess, TheMainWindowHiddenAWhileHasItsWebProcessGiveBackWhatItsPageLetGo) {
  FiveWindows desktop;
  ASSERT_TRUE(desktop.every_page_ready(1));
  std::vector<pid_t> web;
  ASSERT_TRUE(desktop.windows->run_until([&] { return (web = test::descendants_named(::getpid(), kWebProcess)).size() == 1; }, 60s));
  const double before = resident_mb(web.front());
  ASSERT_TRUE(desktop.windows->deliver(std::nullopt, "native-garbage", R"({"mb":300})"));
  ASSERT_TRUE(desktop.windows->run_until([&] { return desktop.commands.count("main", "garbage") == 1; }, 60s));
  const double grown = resident_mb(web.front());
  ASSERT_GT(grown - before, 150) << "the page's garbage takes the process's memory";

  ASSERT_TRUE(desktop.windows->window(kMainWindow)->hide());
  ASSERT_TRUE(desktop.log_holds("[Window] The hidden main page's web process gave back the memory it freed"));
  EXPECT_LT(resident_mb(web.front()) - before, (grown - before) / 2) << before << " MB at first, " << grown << " MB with the garbage";
  // Only the window that asks for it: the other pages' windows hide every few seconds and keep what they have.
  EXPECT_TRUE(desktop.windows->window(kNotificationWindow)->hide());
  EXPECT_FALSE(desktop.windows->run_until(
      [&] { return std::ranges::count(desktop.log.messages(), std::string("[Window] The hidden notification page's web process gave back the memory it freed")) > 0; },
      7s));
}

}  // namespace
}  // namespace orvane::platform
