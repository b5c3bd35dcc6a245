// The X clipboard between separate connections, as between two programs:
// text and binary formats (large ones in increments) go across whole, a
// paste restores every format the user had, and typed characters that no
// key produces arrive in a focused window.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "dictation/output/text_output.h"
#include "input/x11/x11_input.h"
#include "platform_linux/x11_clipboard.h"

// After the project headers: X's macros clash with their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace orvane::dictation {
namespace {

using platform::ClipboardSnapshot;
using platform::linux_desktop::X11Clipboard;

std::unique_ptr<X11Clipboard> open_clipboard() {
  auto clipboard = X11Clipboard::open();
  EXPECT_TRUE(clipboard.has_value()) << clipboard.error();
  return clipboard ? std::move(*clipboard) : nullptr;
}

std::string bytes(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 31 + i / 7);
  return data;
}

TEST(X11ClipboardTest, TextAndFormatsCrossToAnotherConnection) {
  auto ours = open_clipboard();
  auto theirs = open_clipboard();
  ASSERT_TRUE(ours && theirs);

  ASSERT_TRUE(ours->set_text("你好 clipboard"));
  auto text = theirs->read_text();
  ASSERT_TRUE(text.has_value()) << text.error();
  EXPECT_EQ(*text, "你好 clipboard");

  // Several megabytes need the incremental protocol in both directions.
  const ClipboardSnapshot copied = {{"image/png", "image/png", 8, bytes(3'000'000)},
                                    {"UTF8_STRING", "UTF8_STRING", 8, "caption"},
                                    {"x-special/gnome-copied-files", "x-special/gnome-copied-files", 8,
                                     "copy\nfile:///tmp/a.txt"}};
  ASSERT_TRUE(theirs->write_snapshot(copied));
  EXPECT_EQ(ours->snapshot(), copied);
  EXPECT_EQ(ours->read_text().value(), "caption");
}

TEST(X11ClipboardTest, EmptyClipboardReadsAsNothing) {
  auto reader = open_clipboard();
  ASSERT_TRUE(reader);
  {
    auto owner = open_clipboard();
    ASSERT_TRUE(owner->set_text("gone soon"));
  }  // the owner's window is gone, and the selection with it
  EXPECT_TRUE(reader->snapshot().empty());
  EXPECT_EQ(reader->read_text().value(), std::nullopt);
}

TEST(X11ClipboardTest, PasteRestoresTheUsersImageAndText) {
  auto user = open_clipboard();
  auto ours = open_clipboard();
  auto observer = open_clipboard();
  auto input = input::x11::X11Input::open();
  ASSERT_TRUE(user && ours && observer && input.has_value());
  auto typing = platform::linux_desktop::X11UnicodeKeyboard::open();
  ASSERT_TRUE(typing.has_value()) << typing.error();

  const ClipboardSnapshot copied = {{"image/png", "image/png", 8, bytes(600'000)},
                                    {"UTF8_STRING", "UTF8_STRING", 8, "user's own"}};
  ASSERT_TRUE(user->write_snapshot(copied));

  std::optional<std::string> seen_during_paste;
  TextOutput output(TextOutputServices{*ours, (*input)->synthetic_keyboard(), **typing, core::system_clock(),
                                       [&](std::chrono::milliseconds pause) {
                                         if (pause == kClipboardRestoreDelay)
                                           seen_during_paste = observer->read_text().value_or(std::nullopt);
                                       }});
  ASSERT_TRUE(output.clipboard_paste_text("dictated", true));
  EXPECT_EQ(seen_during_paste, "dictated");
  EXPECT_EQ(observer->snapshot(), copied);
}

// A focused top-level window that collects the characters of its key presses.
class TypingTarget {
 public:
  TypingTarget() : display_(XOpenDisplay(nullptr)) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 10, 10, 200, 100, 0, 0, 0xFFFFFF);
    XSelectInput(display_, window_, KeyPressMask | FocusChangeMask | StructureNotifyMask);
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  ~TypingTarget() {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }

  bool focus() {
    for (int i = 0; i < 300; ++i) {
      XWindowAttributes attributes;
      XGetWindowAttributes(display_, window_, &attributes);
      if (attributes.map_state != IsViewable) {  // the window manager maps it in its own time
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
      XSync(display_, False);
      Window focused;
      int revert;
      XGetInputFocus(display_, &focused, &revert);
      if (focused == window_) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Code points of the key presses received, read as they arrive.
  std::u32string received(std::size_t expected) {
    for (int i = 0; i < 300 && text_.size() < expected; ++i) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
        if (event.type != KeyPress) continue;
        const KeySym sym = XLookupKeysym(&event.xkey, 0);
        text_.push_back(sym >= 0x01000000 ? static_cast<char32_t>(sym - 0x01000000) : static_cast<char32_t>(sym));
      }
      if (text_.size() < expected) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text_;
  }

 private:
  Display* display_;
  Window window_;
  std::u32string text_;
};

TEST(X11UnicodeKeyboardTest, TypesCharactersNoKeyProduces) {
  auto typing = platform::linux_desktop::X11UnicodeKeyboard::open();
  ASSERT_TRUE(typing.has_value()) << typing.error();
  TypingTarget target;
  ASSERT_TRUE(target.focus());
  const std::u16string text = u"aé中\U0001F600";
  EXPECT_EQ((*typing)->type_units(text), text.size());
  EXPECT_EQ(target.received(4), U"aé中\U0001F600");
}

// The character of a key the user still holds (they typed it into a card
// that hands it on): pressing that key again would only repeat it.
TEST(X11UnicodeKeyboardTest, TypesTheCharacterOfAKeyTheUserHolds) {
  auto typing = platform::linux_desktop::X11UnicodeKeyboard::open();
  ASSERT_TRUE(typing.has_value()) << typing.error();
  TypingTarget target;
  ASSERT_TRUE(target.focus());
  Display* user = XOpenDisplay(nullptr);
  ASSERT_NE(user, nullptr);
  const KeyCode a = XKeysymToKeycode(user, XK_a);
  XTestFakeKeyEvent(user, a, True, CurrentTime);
  XSync(user, False);
  ASSERT_EQ(target.received(1), U"a");
  EXPECT_EQ((*typing)->type_units(u"ab"), 2u);
  EXPECT_EQ(target.received(3), U"aab");
  XTestFakeKeyEvent(user, a, False, CurrentTime);
  XCloseDisplay(user);
}

}  // namespace
}  // namespace orvane::dictation
