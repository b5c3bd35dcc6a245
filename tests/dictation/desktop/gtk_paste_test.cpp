// Text output into a real GTK text field under openbox: a paste through the
// X clipboard and Ctrl+V lands in the focused field and the user's clipboard
// is back afterwards; typed text lands there too.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "dictation/output/text_output.h"
#include "input/x11/x11_input.h"
#include "platform/linux/x11_clipboard.h"

// After the project headers: X's and GTK's macros clash with their names.
#include <gtk/gtk.h>

namespace orvane::dictation {
namespace {

// A focused window with one text field, run by GTK on a thread of its own.
class GtkField {
 public:
  GtkField() {
    std::promise<void> ready;
    thread_ = std::thread([this, &ready] {
      gtk_init(nullptr, nullptr);
      window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      entry_ = gtk_entry_new();
      gtk_container_add(GTK_CONTAINER(window_), entry_);
      gtk_window_set_title(GTK_WINDOW(window_), "Orvane paste target");
      gtk_widget_show_all(window_);
      gtk_window_present(GTK_WINDOW(window_));
      ready.set_value();
      gtk_main();
    });
    ready.get_future().wait();
  }
  ~GtkField() {
    on_gtk([this] {
      gtk_widget_destroy(window_);
      gtk_main_quit();
    });
    thread_.join();
  }

  // Waits until the field has the keyboard focus of the X server.
  bool focused() {
    for (int i = 0; i < 500; ++i) {
      if (on_gtk([this] {
            gtk_window_present(GTK_WINDOW(window_));
            return gtk_window_has_toplevel_focus(GTK_WINDOW(window_)) && gtk_widget_has_focus(entry_);
          }))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The field's text once it equals `expected`, or what it holds after a few seconds.
  std::string text_when(const std::string& expected) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
      text = on_gtk([this] { return std::string(gtk_entry_get_text(GTK_ENTRY(entry_))); });
      if (text == expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
  }

  void clear() {
    on_gtk([this] { gtk_entry_set_text(GTK_ENTRY(entry_), ""); });
  }

 private:
  template <class F>
  auto on_gtk(F work) -> decltype(work()) {
    using R = decltype(work());
    std::packaged_task<R()> task(std::move(work));
    auto result = task.get_future();
    g_idle_add(
        [](gpointer data) -> gboolean {
          (*static_cast<std::packaged_task<R()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        &task);
    return result.get();
  }

  std::thread thread_;
  GtkWidget* window_ = nullptr;
  GtkWidget* entry_ = nullptr;
};

TEST(GtkPasteTest, PastedAndTypedTextReachTheFocusedField) {
  auto clipboard = platform::linux_desktop::X11Clipboard::open();
  auto user = platform::linux_desktop::X11Clipboard::open();
  auto typing = platform::linux_desktop::X11UnicodeKeyboard::open();
  auto input = input::x11::X11Input::open();
  ASSERT_TRUE(clipboard && user && typing && input);
  ASSERT_TRUE((*user)->set_text("copied before"));

  GtkField field;
  ASSERT_TRUE(field.focused());
  TextOutput output({**clipboard, (*input)->synthetic_keyboard(), **typing, core::system_clock(), {}});
  auto pasted = output.clipboard_paste_text("你好 world", true);
  ASSERT_TRUE(pasted.has_value()) << pasted.error();
  EXPECT_EQ(field.text_when("你好 world"), "你好 world");
  EXPECT_EQ((*user)->read_text().value(), "copied before") << "the user's clipboard is back";

  field.clear();
  ASSERT_TRUE(output.type_text_unicode("zov 中文"));
  EXPECT_EQ(field.text_when("zov 中文"), "zov 中文");
}

}  // namespace
}  // namespace orvane::dictation
