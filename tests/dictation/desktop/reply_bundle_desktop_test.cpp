// A reply bundle delivered into a real GTK window under openbox: the body
// lands in the focused field, the two files stand on the X clipboard as a
// file group (read back with xclip), and switching windows before the
// files' paste leaves them on the clipboard with the paste-failed notice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "core/events.h"
#include "core/runtime/runtime.h"
#include "dictation/reply_bundle/reply_bundle_delivery.h"
#include "input/x11/x11_input.h"
#include "platform_linux/x11_clipboard.h"
#include "recording/recording_app.h"
#include "recording/recording_state.h"
#include "state/app_state.h"
#include "support/desktop/gtk_text_field.h"
#include "support/running_child.h"
#include "support/temp_dir.h"

namespace orvane::dictation {
namespace {

class NotificationLog final : public recording::RecordingUi {
 public:
  Result<void> position_overlay_at_cursor_monitor() override { return {}; }
  bool has_overlay() override { return false; }
  void move_overlay_offscreen() override {}
  Result<void> set_overlay_mouse_passthrough(bool) override { return {}; }
  void raise_overlay_topmost() override {}
  Result<void> hide_notification() override { return {}; }
  boost::asio::awaitable<Result<void>> present_notification(std::string kind, std::optional<std::string> message) override {
    shown.push_back(kind + " " + message.value_or(""));
    co_return Result<void>{};
  }
  bool has_main_window() override { return false; }
  Result<void> hide_agent_log() override { return {}; }
  std::vector<std::string> shown;
};

// The X clipboard, with a step of the test run right after it took the files.
class FileClipboard final : public platform::Clipboard {
 public:
  explicit FileClipboard(platform::Clipboard& x11) : x11_(x11) {}
  platform::ClipboardSnapshot snapshot() override { return x11_.snapshot(); }
  Result<void> write_snapshot(const platform::ClipboardSnapshot& snapshot) override { return x11_.write_snapshot(snapshot); }
  Result<std::optional<std::string>> read_text() override { return x11_.read_text(); }
  Result<void> set_text(std::string_view text) override { return x11_.set_text(text); }
  Result<platform::ClipboardImage> read_image() override { return x11_.read_image(); }
  Result<void> set_image(const platform::ClipboardImage& image) override { return x11_.set_image(image); }
  Result<void> set_files(std::vector<platform::ClipboardFile> files,
                         std::shared_ptr<const std::atomic<bool>> withdrawn) override {
    auto set = x11_.set_files(std::move(files), std::move(withdrawn));
    if (after_files) after_files();
    return set;
  }
  std::function<void()> after_files;

 private:
  platform::Clipboard& x11_;
};

std::string file_uri(const std::filesystem::path& path) {
  std::string uri = "file://";
  for (const char c : path.string()) uri += c == ' ' ? std::string("%20") : std::string(1, c);
  return uri;
}

std::string clipboard_target(const char* target) {
  std::string out;
  const std::string command = std::string("xclip -selection clipboard -o -t ") + target;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

class ReplyBundleDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    clipboard = platform::linux_desktop::X11Clipboard::open();
    typing = platform::linux_desktop::X11UnicodeKeyboard::open();
    input = input::x11::X11Input::open();
    ASSERT_TRUE(clipboard && typing && input);
    ASSERT_TRUE(field.focused());
    output.emplace(TextOutputServices{**clipboard, (*input)->synthetic_keyboard(), **typing, core::system_clock(), {}});
    files_clipboard = std::make_shared<FileClipboard>(**clipboard);
    for (const char* name : {"menu.pdf", "price list.txt"}) {
      const auto path = dir / name;
      std::ofstream(path) << "content of " << name;
      files.push_back(path);
      bundle.attachments.push_back({.attachment_ref = std::string("ka_") + name,
                                    .source_note = "memory/knowledge/a.md",
                                    .reference = path.string(),
                                    .path = path,
                                    .display_name = name,
                                    .media_type = "text/plain",
                                    .kind = "document",
                                    .size_bytes = std::filesystem::file_size(path),
                                    .modified_time = std::nullopt,
                                    .file_id = std::nullopt});
    }
    bundle.text = "Here is the menu.";
    // The field's window is what had focus when the user spoke (the window
    // manager names the active window a moment after the focus moved).
    std::optional<input::FocusInfo> target;
    for (int attempt = 0; attempt < 60 && !target; ++attempt) {
      target = (*input)->foreground_window().capture();
      if (!target) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(target);
    recording_state->set_recording_focus(std::make_shared<const input::FocusInfo>(*target));
  }

  bool terminal_focused() {
    const std::optional<input::FocusInfo> focus = (*input)->foreground_window().capture();
    return focus && focus->window_class == "XTerm";
  }

  ReplyBundleDelivery deliver() {
    ReplyBundleDelivery delivery{.bundle = bundle, .final_text = bundle.text};
    dictation::ReplyBundleDesktop desktop{(*input)->foreground_window(), (*input)->synthetic_keyboard(), files_clipboard};
    ReplyBundleServices services{state.get(), recording_state.get(), events, ui, *output};
    runtime.spawn(deliver_reply_bundle(services, desktop, delivery)).join().value();
    return delivery;
  }

  test::TempDir dir;
  test::GtkTextField field;
  Result<std::unique_ptr<platform::linux_desktop::X11Clipboard>> clipboard = fail("not opened");
  Result<std::unique_ptr<platform::linux_desktop::X11UnicodeKeyboard>> typing = fail("not opened");
  Result<std::unique_ptr<input::x11::X11Input>> input = fail("not opened");
  std::optional<TextOutput> output;
  std::shared_ptr<FileClipboard> files_clipboard;
  core::runtime::Runtime runtime{{.worker_threads = 2}};
  std::shared_ptr<state::AppState> state = state::new_app_state();
  std::shared_ptr<recording::RecordingState> recording_state = std::make_shared<recording::RecordingState>();
  core::EventBus events;
  NotificationLog ui;
  agent::ReplyBundle bundle;
  std::vector<std::filesystem::path> files;
};

TEST_F(ReplyBundleDesktop, TheBodyGoesIntoTheFieldAndTheFilesOntoTheClipboard) {
  const ReplyBundleDelivery delivery = deliver();
  EXPECT_EQ(delivery.status, "success") << delivery.error_message.value_or("");
  EXPECT_TRUE(delivery.paste_triggered);
  // The field, a plain text entry, takes the group's text form on Ctrl+V:
  // the file paths after the body show that the shortcut reached it.
  const std::string pasted = field.text_when("Here is the menu." + files[0].string());
  EXPECT_THAT(pasted, ::testing::StartsWith("Here is the menu." + files[0].string()));
  EXPECT_EQ(clipboard_target("text/uri-list"),
            file_uri(files[0]) + "\r\n" + file_uri(files[1]) + "\r\n");
  EXPECT_EQ(clipboard_target("x-special/gnome-copied-files"),
            "copy\n" + file_uri(files[0]) + "\n" + file_uri(files[1]));
  EXPECT_THAT(file_uri(files[1]), ::testing::EndsWith("price%20list.txt"));
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ReplyBundleDesktop, SwitchingWindowsBeforeTheFilesArePastedLeavesThemOnTheClipboard) {
  // The user opens another window while the files are being prepared: the
  // delivery goes on once the terminal has the focus, and the terminal is
  // gone before the next case presents its own window.
  std::optional<test::RunningChild> terminal;
  files_clipboard->after_files = [&] {
    terminal.emplace(std::vector<std::string>{"/usr/bin/xterm", "-e", "sleep", "300"},
                     std::vector<std::string>{"DISPLAY=" + std::string(std::getenv("DISPLAY")), "PATH=/usr/bin:/bin",
                                              "HOME=" + dir.path().string()});
    // Polls other processes (xterm mapping its window, openbox focusing it).
    for (int i = 0; i < 1000 && !terminal_focused(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  const ReplyBundleDelivery delivery = deliver();
  ASSERT_TRUE(terminal_focused()) << "the terminal never took the focus";
  EXPECT_EQ(delivery.status, "error");
  EXPECT_EQ(delivery.attachment_delivery, "clipboard_ready");
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0],
            "agent-notify-warning 附件“2 个附件”未能自动粘贴，已保留在剪贴板。请确认光标仍在原输入框后手动粘贴；消息尚未发送。");
  EXPECT_THAT(clipboard_target("text/uri-list"), ::testing::HasSubstr(file_uri(files[0])));
}

}  // namespace
}  // namespace orvane::dictation
