#pragma once
// The one table between X keysyms and the virtual-key codes of the triggers.
#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <vector>

namespace orvane::input::x11 {

// Virtual-key code by X keycode (0: none), and the keycodes of each code.
struct KeyMap {
  std::array<std::uint32_t, 256> vk_by_keycode{};
  std::array<std::vector<KeyCode>, 256> keycodes_by_vk;
  KeyCode menu_mask_keycode = 0;  // a keycode with no symbol at all; 0 when there is none
};

KeyMap load_key_map(Display* display);

}  // namespace orvane::input::x11
