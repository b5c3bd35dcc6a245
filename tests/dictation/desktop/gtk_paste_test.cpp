// Text output into a real GTK text field under openbox: a paste through the
// X clipboard and Ctrl+V lands in the focused field and the user's clipboard
// is back afterwards; typed text lands there too.
#include <gtest/gtest.h>

#include "dictation/output/text_output.h"
#include "input/x11/x11_input.h"
#include "platform_linux/x11_clipboard.h"
#include "support/desktop/gtk_text_field.h"

namespace orvane::dictation {
namespace {

TEST(GtkPasteTest, PastedAndTypedTextReachTheFocusedField) {
  auto clipboard = platform::linux_desktop::X11Clipboard::open();
  auto user = platform::linux_desktop::X11Clipboard::open();
  auto typing = platform::linux_desktop::X11UnicodeKeyboard::open();
  auto input = input::x11::X11Input::open();
  ASSERT_TRUE(clipboard && user && typing && input);
  ASSERT_TRUE((*user)->set_text("copied before"));

  test::GtkTextField field;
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
