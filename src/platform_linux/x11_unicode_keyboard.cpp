// Typing any character through XTest: a character that no key produces is
// bound to a key code without symbols for as long as it is needed.
// Project headers come first: X's macros (None, Status ...) clash with their names.
#include "platform_linux/x11_clipboard.h"
#include "platform_linux/x11_error_guard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane::platform::linux_desktop {

namespace {

// Time for clients to take in a changed key mapping before the spare codes
// are bound again.
constexpr auto kRebindPause = std::chrono::milliseconds(40);

std::vector<char32_t> code_points(std::u16string_view units, std::vector<std::size_t>& unit_counts) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      points.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      unit_counts.push_back(2);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      points.push_back(0xFFFD);
      unit_counts.push_back(1);
    } else {
      points.push_back(unit);
      unit_counts.push_back(1);
    }
  }
  return points;
}

KeySym keysym_for(char32_t point) {
  switch (point) {
    case U'\n':
    case U'\r': return XK_Return;
    case U'\t': return XK_Tab;
    case U'\b': return XK_BackSpace;
    default: break;
  }
  if ((point >= 0x20 && point <= 0x7E) || (point >= 0xA0 && point <= 0xFF)) return point;
  return 0x01000000 | point;
}

}  // namespace

struct X11UnicodeKeyboard::Parts {
  Display* display = nullptr;
  std::mutex mutex;
  std::vector<KeyCode> spare;  // key codes without any symbol
  std::map<KeySym, KeyCode> plain;  // symbols that a key gives without modifiers

  ~Parts() {
    if (display == nullptr) return;
    XCloseDisplay(display);
    forget_display(display);
  }
};

Result<std::unique_ptr<X11UnicodeKeyboard>> X11UnicodeKeyboard::open() {
  auto parts = std::make_unique<Parts>();
  parts->display = XOpenDisplay(nullptr);
  if (parts->display == nullptr) return fail("No X display to type into");
  ignore_protocol_errors_on(parts->display);
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(parts->display, &event_base, &error_base, &major, &minor))
    return fail("The X server has no XTest extension");
  int min_code = 0, max_code = 0, per_code = 0;
  XDisplayKeycodes(parts->display, &min_code, &max_code);
  KeySym* map = XGetKeyboardMapping(parts->display, static_cast<KeyCode>(min_code), max_code - min_code + 1, &per_code);
  for (int code = min_code; code <= max_code; ++code) {
    const KeySym* syms = map + (code - min_code) * per_code;
    bool empty = true;
    for (int i = 0; i < per_code; ++i) empty = empty && syms[i] == NoSymbol;
    if (empty) {
      parts->spare.push_back(static_cast<KeyCode>(code));
    } else if (syms[0] != NoSymbol && !parts->plain.contains(syms[0])) {
      parts->plain.emplace(syms[0], static_cast<KeyCode>(code));
    }
  }
  XFree(map);
  if (parts->spare.empty()) return fail("The keyboard map has no spare key code for typing");
  return std::unique_ptr<X11UnicodeKeyboard>(new X11UnicodeKeyboard(std::move(parts)));
}

X11UnicodeKeyboard::X11UnicodeKeyboard(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
X11UnicodeKeyboard::~X11UnicodeKeyboard() = default;

std::size_t X11UnicodeKeyboard::type_units(std::u16string_view units) {
  std::lock_guard lock(parts_->mutex);
  Display* display = parts_->display;
  std::vector<std::size_t> unit_counts;
  const std::vector<char32_t> points = code_points(units, unit_counts);
  std::map<KeySym, KeyCode> bound;  // this batch's spare bindings
  // A key the user holds (the one they typed this very character with) would
  // only repeat: its character goes through a spare code instead.
  char held[32] = {};
  XQueryKeymap(display, held);
  const auto is_held = [&held](KeyCode code) { return (held[code / 8] & (1 << (code % 8))) != 0; };
  std::size_t typed_units = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const KeySym sym = keysym_for(points[i]);
    KeyCode code = 0;
    if (auto plain = parts_->plain.find(sym); plain != parts_->plain.end() && !is_held(plain->second)) {
      code = plain->second;
    } else if (auto it = bound.find(sym); it != bound.end()) {
      code = it->second;
    } else {
      if (bound.size() == parts_->spare.size()) {
        XSync(display, False);
        std::this_thread::sleep_for(kRebindPause);
        bound.clear();
      }
      code = parts_->spare[bound.size()];
      KeySym binding = sym;
      XChangeKeyboardMapping(display, code, 1, &binding, 1);
      bound.emplace(sym, code);
    }
    if (!XTestFakeKeyEvent(display, code, True, CurrentTime) || !XTestFakeKeyEvent(display, code, False, CurrentTime))
      break;
    typed_units += unit_counts[i];
  }
  XSync(display, False);
  return typed_units;
}

}  // namespace orvane::platform::linux_desktop
