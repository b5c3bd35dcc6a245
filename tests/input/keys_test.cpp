/*
 * Checks the step from virtual key codes to hotkey keys and the step from combo texts to synthetic
 * strokes. A ScriptedDesktop takes the place of the keyboard, keeping the strokes it receives. It
 * can also limit how many it accepts, which brings out the errors for blocked and partial input.
 */
#include <gtest/gtest.h>

#include "input/fake/scripted_desktop.h"
#include "input/keys.h"
#include "input/synthetic_keys.h"

namespace orvane::input {
namespace {

using K = HotkeyKey;

TEST(HookKeyMapping, GenericCodesUseTheExtendedFlagAndSecondNamesNeverAppear) {
  struct Case {
    std::uint32_t vk;
    bool extended;
    std::optional<HotkeyKey> key;
  };
  // Code 0x12 means RAlt with the extended flag and LAlt without it, while 0xA4 names LAlt by
  // itself. Codes with no hotkey key give no value.
  const Case cases[] = {
      {0x12, true, K::RAlt},   {0x12, false, K::LAlt}, {0x10, true, K::RShift}, {0x11, false, K::LCtrl},
      {0xA4, false, K::LAlt},  {0x5B, false, K::LWin}, {0x41, false, K::A},     {0x87, false, K::F24},
      {0xC0, false, K::Backtick}, {0x1B, false, K::Escape}, {0xE8, false, std::nullopt}, {0x07, false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(key_from_virtual_key(c.vk, c.extended), c.key) << std::hex << c.vk;
}

// Writes each stroke as a sign and a hexadecimal code with a trailing space, so one string
// compares order, direction and key together.
std::string strokes_text(const std::vector<SyntheticKeyStroke>& strokes) {
  std::string out;
  for (const auto& stroke : strokes) out += fmt::format("{}{:X} ", stroke.down ? "+" : "-", stroke.vk);
  return out;
}

TEST(SendHotkeyCombo, SendsModifiersAroundTheKeyOrNamesTheBadPart) {
  struct Case {
    std::string_view text;
    std::string strokes;  // what reached the keyboard
    std::string error;
  };
  // Modifiers are released in reverse order after the key. Names are case-sensitive, and a bad
  // part must be found before anything is sent.
  const Case cases[] = {
      {"cmd+v", "+11 +56 -56 -11 ", ""},
      {"ctrl+shift+f5", "+11 +10 +74 -74 -10 -11 ", ""},
      {"option+tab", "+12 +9 -9 -12 ", ""},
      {"super+a", "+5B +41 -41 -5B ", ""},
      {"enter", "+D -D ", ""},
      {"Ctrl+v", "", "Unknown modifier: 'Ctrl'"},
      {"ctrl+V", "", "Unsupported key: 'V'"},
      {"", "", "Unsupported key: ''"},
      {"ctrl+", "", "Unsupported key: ''"},
      {"f13", "", "Unsupported key: 'f13'"},
      {"f12", "+7B -7B ", ""},
  };
  for (const Case& c : cases) {
    fake::ScriptedDesktop keyboard;
    auto sent = send_hotkey_combo(keyboard, c.text);
    EXPECT_EQ(sent ? "" : sent.error(), c.error) << c.text;
    EXPECT_EQ(strokes_text(keyboard.sent()), c.strokes) << c.text;
  }
}

TEST(SendKeyInput, ReportsBlockedAndIncompleteInsertion) {
  fake::ScriptedDesktop keyboard;
  keyboard.set_accept_limit(0);
  EXPECT_EQ(send_key_event(keyboard, 0xE8).error(), "Key input was blocked (vk=0x00E8)");
  // A combo of one modifier and one key is four strokes, a single key event two, hence the totals
  // in the messages below.
  EXPECT_EQ(send_hotkey_combo(keyboard, "cmd+v").error(), "Key combo input was blocked");
  keyboard.set_accept_limit(1);
  EXPECT_EQ(send_key_event(keyboard, 0xE8).error(), "Key input incomplete: sent 1 of 2 (vk=0x00E8)");
  keyboard.set_accept_limit(3);
  EXPECT_EQ(send_hotkey_combo(keyboard, "cmd+v").error(), "Key combo incomplete: sent 3 of 4");
}

}  // namespace
}  // namespace orvane::input
