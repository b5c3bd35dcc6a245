// The pages' web process killed in the real WebKitGTK windows (as a crash or
// the out-of-memory killer ends it) while the user is on the chat page with a
// question typed and not sent: the main window comes back on the chat page,
// the question still in the composer. Killed again with 设置 › 麦克风 open and
// a speech failure's card up: each window comes back on what it showed.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "e2e/webkit_desktop.h"
#include "support/process_state.h"

namespace orvane {
namespace crash_restore_desktop_test {

using namespace std::chrono_literals;

constexpr const char* kDraft = "a question not sent yet";
constexpr const char* kChatInput = "document.querySelector('.page[data-page=\"chat\"]:not([hidden]) .chat-input')";
constexpr const char* kMicrophoneSection = "document.querySelector('.settings-page[data-section=\"recording\"]')";
constexpr const char* kRetryCard =
    "document.querySelector('.notification-root[data-kind=\"asr-error\"]')?.textContent.includes('语音识别失败') && "
    "[...document.querySelectorAll('button')].some((button) => button.textContent === '重新转写')";

// Kills the pages' shared web process once it runs.
::testing::AssertionResult kill_web_process(test::WebKitDesktop& desktop) {
  std::vector<pid_t> running;
  if (!desktop.windows->run_until(
          [&] { return !(running = test::descendants_named(::getpid(), "WebKitWebProces")).empty(); }, 30s)) {
    return ::testing::AssertionFailure() << "no web process runs";
  }
  for (pid_t pid : running) ::kill(pid, SIGKILL);
  return ::testing::AssertionSuccess();
}

// A card shown as the native side shows one: show_notification_window, with the windows served meanwhile.
::testing::AssertionResult present_notification(test::WebKitDesktop& desktop, const std::string& kind,
                                                const std::string& detail) {
  auto shown = std::async(std::launch::async, [&] {
    return desktop.app->invoke("show_notification_window", {{"notificationType", kind}, {"deviceName", detail}});
  });
  desktop.windows->run_until([&] { return shown.wait_for(0s) == std::future_status::ready; }, 30s);
  if (shown.wait_for(0s) != std::future_status::ready) return ::testing::AssertionFailure() << "no answer";
  if (auto answer = shown.get(); !answer) return ::testing::AssertionFailure() << answer.error();
  return ::testing::AssertionSuccess();
}

TEST(CrashRestoreDesktop, EachWindowComesBackOnWhatItShowed) {
  test::WebKitDesktop desktop;
  ASSERT_TRUE(desktop.open_chat_as_new_user());
  ASSERT_TRUE(desktop.click(kChatInput));
  ASSERT_TRUE(desktop.wait_for("document.activeElement === " + std::string(kChatInput)));
  ASSERT_TRUE(desktop.type(kDraft));
  ASSERT_TRUE(desktop.wait_for(std::string(kChatInput) + ".value === '" + kDraft + "'"));
  ASSERT_EQ(desktop.read("window.beforeTheCrash = true"), true);

  ASSERT_TRUE(kill_web_process(desktop));

  // A page loaded anew (the mark is gone), on the chat page, the draft in the composer.
  ASSERT_TRUE(desktop.wait_for("window.beforeTheCrash === undefined && " + std::string(kChatInput) + "?.value === '" +
                                   kDraft + "'",
                               60s));
  EXPECT_EQ(desktop.read("document.querySelector('.sidebar-nav .nav-entry.active')?.textContent"), "助理");
  // The picture once the page has drawn what it holds.
  EXPECT_TRUE(desktop.wait_for("document.querySelector('.chat-loading-cover') === null"));
  ASSERT_EQ(desktop.read("window.drawn = false; requestAnimationFrame(() => requestAnimationFrame(() => { window.drawn = true; })); true"),
            true);
  EXPECT_TRUE(desktop.wait_for("window.drawn"));
  EXPECT_TRUE(desktop.screenshot("crash-restore-chat-draft"));

  // 设置 › 麦克风, and a failed dictation's card with its retry.
  ASSERT_TRUE(desktop.click(test::WebKitDesktop::button("", "用户中心")));
  ASSERT_TRUE(desktop.click(test::WebKitDesktop::button(".user-menu", "设置")));
  ASSERT_TRUE(desktop.click(test::WebKitDesktop::button(".settings-nav", "麦克风")));
  ASSERT_TRUE(desktop.wait_for(kMicrophoneSection));
  ASSERT_TRUE(present_notification(desktop, "asr-error", R"({"recordId":"rec-1","errorMessage":""})"));
  ASSERT_TRUE(desktop.wait_for(kRetryCard, 30s, "notification"));
  ASSERT_EQ(desktop.read("window.beforeTheCrash = true"), true);
  ASSERT_EQ(desktop.read("window.beforeTheCrash = true", "notification"), true);
  ASSERT_TRUE(kill_web_process(desktop));

  ASSERT_TRUE(desktop.wait_for("window.beforeTheCrash === undefined && " + std::string(kMicrophoneSection), 60s));
  EXPECT_EQ(desktop.read("document.querySelector('.settings-nav-entry.active')?.textContent"), "麦克风");
  ASSERT_TRUE(desktop.wait_for("window.beforeTheCrash === undefined && " + std::string(kRetryCard), 60s, "notification"));
  auto notification = desktop.windows->window("notification");
  ASSERT_TRUE(notification);
  EXPECT_EQ(notification->is_visible(), true);
  EXPECT_TRUE(desktop.screenshot("crash-restore-settings-and-notification"));
  // Its close button closes the window that came back.
  ASSERT_EQ(desktop.read("document.querySelector('.notification-close').click(); true", "notification"), true);
  EXPECT_TRUE(desktop.windows->run_until([&] { return notification->is_visible() == false; }, 30s));
}

}  // namespace crash_restore_desktop_test
}  // namespace orvane
