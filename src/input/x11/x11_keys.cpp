#include "input/keys.h"
#include "input/x11/x11_keys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace orvane::input::x11 {
namespace {

struct KeysymVk {
  KeySym keysym;
  std::uint32_t vk;
};

// Left- and right-hand modifiers keep their own codes; AltGr counts as right Alt.
constexpr KeysymVk kNamedKeys[] = {
    {XK_Control_L, 0xA2}, {XK_Control_R, 0xA3}, {XK_Shift_L, 0xA0},     {XK_Shift_R, 0xA1},
    {XK_Alt_L, 0xA4},     {XK_Alt_R, 0xA5},     {XK_ISO_Level3_Shift, 0xA5}, {XK_Super_L, 0x5B},
    {XK_Super_R, 0x5C},   {XK_Caps_Lock, 0x14}, {XK_space, 0x20},       {XK_Return, 0x0D},
    {XK_Tab, 0x09},       {XK_BackSpace, 0x08}, {XK_Escape, 0x1B},      {XK_Delete, 0x2E},
    {XK_Insert, 0x2D},    {XK_Num_Lock, 0x90},  {XK_Scroll_Lock, 0x91}, {XK_Print, 0x2C},
    {XK_Pause, 0x13},     {XK_Up, 0x26},        {XK_Down, 0x28},        {XK_Left, 0x25},
    {XK_Right, 0x27},     {XK_Home, 0x24},      {XK_End, 0x23},         {XK_Prior, 0x21},
    {XK_Next, 0x22},      {XK_minus, 0xBD},     {XK_equal, 0xBB},       {XK_bracketleft, 0xDB},
    {XK_bracketright, 0xDD}, {XK_semicolon, 0xBA}, {XK_apostrophe, 0xDE}, {XK_comma, 0xBC},
    {XK_period, 0xBE},    {XK_slash, 0xBF},     {XK_backslash, 0xDC},   {XK_grave, 0xC0},
};

std::uint32_t vk_of(KeySym keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return 0x41 + static_cast<std::uint32_t>(keysym - XK_a);
  if (keysym >= XK_0 && keysym <= XK_9) return 0x30 + static_cast<std::uint32_t>(keysym - XK_0);
  if (keysym >= XK_F1 && keysym <= XK_F24) return 0x70 + static_cast<std::uint32_t>(keysym - XK_F1);
  for (const auto& [named, vk] : kNamedKeys)
    if (named == keysym) return vk;
  return 0;
}

}  // namespace

KeyMap load_key_map(Display* display) {
  KeyMap map;
  int min_keycode = 0;
  int max_keycode = 0;
  XDisplayKeycodes(display, &min_keycode, &max_keycode);
  for (int keycode = min_keycode; keycode <= max_keycode && keycode < 256; ++keycode) {
    const auto code = static_cast<KeyCode>(keycode);
    const KeySym keysym = XkbKeycodeToKeysym(display, code, 0, 0);
    if (keysym == NoSymbol) {
      if (XkbKeycodeToKeysym(display, code, 0, 1) == NoSymbol) map.menu_mask_keycode = code;
      continue;
    }
    if (const std::uint32_t vk = vk_of(keysym); vk != 0) {
      map.vk_by_keycode[code] = vk;
      map.keycodes_by_vk[vk].push_back(code);
    }
  }
  if (map.menu_mask_keycode != 0) map.keycodes_by_vk[kVkMenuMask].push_back(map.menu_mask_keycode);
  return map;
}

}  // namespace orvane::input::x11
