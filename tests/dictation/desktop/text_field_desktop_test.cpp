// The text_field tool on the real X desktop: a focused GTK entry is read,
// its selection replaced and text added at its end through XTest keys and the
// X clipboard, while the user's clipboard (a picture and a text) comes back
// after each step; a focused xterm is refused before any key reaches it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "agent_tools/tool_registry.h"
#include "core/runtime/runtime.h"
#include "dictation/output/text_output.h"
#include "dictation/text_field/text_field_access.h"
#include "dictation/text_field/text_field_tool.h"
#include "input/x11/x11_input.h"
#include "platform_linux/x11_clipboard.h"
#include "support/desktop/gtk_text_field.h"
#include "support/process_state.h"
#include "support/running_child.h"
#include "support/temp_dir.h"

namespace orvane::dictation {
namespace {

using platform::ClipboardSnapshot;
using platform::linux_desktop::X11Clipboard;

// The picture's bytes contain zeros, so the length 16 is passed explicitly; without it the string
// would end at the first zero. Two formats are used so that a restore which brings back text alone
// fails the comparison.
const ClipboardSnapshot kUserClipboard = {{"image/png", "image/png", 8, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
                                          {"UTF8_STRING", "UTF8_STRING", 8, "the user's text"}};

class TextFieldDesktopTest : public ::testing::Test {
 protected:
  // Opens separate connections for the tool's clipboard and the user's, so the user's content is
  // checked from outside the tool. If one connection fails, the constructor returns with every
  // pointer still null and no tool registered, which is why each test asserts on the pointers
  // before its first call.
  TextFieldDesktopTest() {
    auto ours = X11Clipboard::open();
    auto users = X11Clipboard::open();
    auto typing_keyboard = platform::linux_desktop::X11UnicodeKeyboard::open();
    auto desktop = input::x11::X11Input::open();
    if (!ours || !users || !typing_keyboard || !desktop) return;
    clipboard = std::move(*ours);
    user = std::move(*users);
    typing = std::move(*typing_keyboard);
    input = std::move(*desktop);
    output.emplace(TextOutputServices{*clipboard, input->synthetic_keyboard(), *typing, core::system_clock(), {}});
    registry.set_log_enabled(false);
    registry.register_agent_tool(make_text_field_tool(
        std::make_shared<TextFieldAccess>(TextFieldServices{*clipboard, input->synthetic_keyboard(), *output})));
  }

  // One tool call in the window that has the focus now, as a voice run sees it.
  agent::ToolOutcome call(json::Value arguments) {
    auto context = std::make_shared<agent::ToolContext>();
    // Taken anew for each call, so a test changes the tool's target simply by moving the focus.
    context->focus_info = input->foreground_window().capture();
    auto joined = runtime.spawn(registry.execute_registered_tool("text_field", std::move(arguments), context)).join();
    // Two layers of result: the outer one fails when the task itself did not finish, the inner one
    // is the tool's own answer.
    if (!joined) return std::unexpected(std::string("aborted"));
    return std::move(*joined);
  }

  // Members are destroyed in reverse order: the runtime goes first, then the registry and the
  // output, and last the X connections those were built on. Keep the connections declared above
  // them.
  std::unique_ptr<X11Clipboard> clipboard, user;
  std::unique_ptr<platform::linux_desktop::X11UnicodeKeyboard> typing;
  std::unique_ptr<input::x11::X11Input> input;
  std::optional<TextOutput> output;
  agent::ToolRegistry registry;
  core::runtime::Runtime runtime{{.worker_threads = 2}};
};

TEST_F(TextFieldDesktopTest, ReadsReplacesAndExtendsAFocusedEntry) {
  ASSERT_TRUE(input && clipboard && user) << "the X desktop did not open";
  ASSERT_TRUE(user->write_snapshot(kUserClipboard));
  test::GtkTextField field;
  ASSERT_TRUE(field.focused());
  // Offsets 6 to 11 select "brave": "hello " takes 0 to 5, and the end is exclusive.
  field.hold("hello brave world", 6, 11);

  const agent::ToolOutcome selection = call({{"action", "read_selection"}});
  ASSERT_TRUE(selection.has_value()) << selection.error();
  // Only the end is compared, as the output opens with a heading before the text.
  EXPECT_THAT(selection->output, ::testing::EndsWith("):\nbrave"));
  EXPECT_EQ(user->snapshot(), kUserClipboard) << "both formats are back";

  // Relies on "brave" still being selected after the read; a lost selection would leave the word
  // in the field and fail the next check.
  ASSERT_TRUE(call({{"action", "replace_selection"}, {"text", "kind"}}).has_value());
  EXPECT_EQ(field.text_when("hello kind world"), "hello kind world");
  EXPECT_EQ(user->snapshot(), kUserClipboard);

  const agent::ToolOutcome all = call({{"action", "read_all"}});
  ASSERT_TRUE(all.has_value()) << all.error();
  EXPECT_THAT(all->output, ::testing::EndsWith("):\nhello kind world"));
  // Follows read_all on purpose: if the whole text were still selected, the insertion would
  // replace it and leave just "!" instead of adding to the end.
  ASSERT_TRUE(call({{"action", "insert_at_cursor"}, {"text", "!"}}).has_value());
  EXPECT_EQ(field.text_when("hello kind world!"), "hello kind world!");
  EXPECT_EQ(user->snapshot(), kUserClipboard);
}

TEST_F(TextFieldDesktopTest, AFocusedTerminalIsRefusedBeforeAnyKey) {
  ASSERT_TRUE(input) << "the X desktop did not open";
  test::TempDir dir;
  const std::string pid_file = (dir / "pid").string();
  // The shell writes its own process id and then becomes sleep through exec, which keeps that id.
  // The file therefore names the program that a Ctrl+C typed into the terminal would interrupt.
  test::RunningChild terminal({"/usr/bin/xterm", "-e", "/bin/sh", "-c", "echo $$ > '" + pid_file + "'; exec sleep 300"},
                              {"DISPLAY=" + std::string(std::getenv("DISPLAY")), "PATH=/usr/bin:/bin", "HOME=" + dir.path().string()});
  // Polls other processes (xterm starting its program, openbox focusing it).
  pid_t program = 0;
  std::optional<input::FocusInfo> focus;
  // Both conditions are needed: the id can be written before the window has the focus, and the
  // other way round. The pauses add up to at most five seconds.
  for (int i = 0; i < 500 && !(program > 0 && focus && focus->window_class == "XTerm"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Until the shell has written the file, the read fails and program stays 0.
    std::ifstream(pid_file) >> program;
    focus = input->foreground_window().capture();
  }
  ASSERT_GT(program, 0);
  ASSERT_TRUE(focus && focus->window_class == "XTerm");

  const agent::ToolOutcome refused = call({{"action", "read_selection"}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Failed to simulate Ctrl+C: the focused window is a terminal");
  // The error text alone would not prove that no key was sent; a Ctrl+C reaching the terminal
  // would have ended sleep.
  EXPECT_FALSE(test::process_gone(program)) << "the terminal's program still runs";
  terminal.stop(SIGTERM, std::chrono::seconds(5));
}

}  // namespace
}  // namespace orvane::dictation
