// The pages' web process killed in the real WebKitGTK windows (as a crash or
// the out-of-memory killer ends it) while the user is on the chat page with a
// question typed and not sent: the main window comes back on the chat page,
// the question still in the composer.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/webkit_desktop.h"
#include "support/process_state.h"

namespace orvane {
namespace crash_restore_desktop_test {

using namespace std::chrono_literals;

constexpr const char* kDraft = "a question not sent yet";
constexpr const char* kChatInput = "document.querySelector('.page[data-page=\"chat\"]:not([hidden]) .chat-input')";

TEST(CrashRestoreDesktop, TheMainWindowComesBackOnTheChatPageWithTheUnsentDraft) {
  test::WebKitDesktop desktop;
  ASSERT_TRUE(desktop.open_chat_as_new_user());
  ASSERT_TRUE(desktop.click(kChatInput));
  ASSERT_TRUE(desktop.wait_for("document.activeElement === " + std::string(kChatInput)));
  ASSERT_TRUE(desktop.type(kDraft));
  ASSERT_TRUE(desktop.wait_for(std::string(kChatInput) + ".value === '" + kDraft + "'"));
  ASSERT_EQ(desktop.read("window.beforeTheCrash = true"), true);

  std::vector<pid_t> running;
  ASSERT_TRUE(desktop.windows->run_until(
      [&] { return !(running = test::descendants_named(::getpid(), "WebKitWebProces")).empty(); }, 30s));
  for (pid_t pid : running) ::kill(pid, SIGKILL);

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
}

}  // namespace crash_restore_desktop_test
}  // namespace orvane
