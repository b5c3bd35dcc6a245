#include <gtest/gtest.h>

#include "config/hotkey/hotkey_combo.h"
#include "config/hotkey/key_spec.h"

namespace orvane::config {
namespace {

TEST(KeySpecNames, NamesInDeclarationOrder) {
  const auto names = key_names();
  ASSERT_EQ(names.size(), 106u);
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(key_name(static_cast<KeySpec>(i)), names[i]);
  EXPECT_EQ(key_name(KeySpec::Fn), "Fn");
  EXPECT_EQ(names[15], "Fn");
  EXPECT_EQ(names[42], "Num0");
  EXPECT_EQ(names[76], "Space");
  EXPECT_EQ(names[105], "Backtick");
}

struct KeyRow {
  KeySpec key;
  std::string_view label;
  std::uint32_t virtual_key;
  ModifierFamily family;
};

TEST(KeySpecAttributes, LabelsCodesAndFamilies) {
  const KeyRow rows[] = {
      {KeySpec::LCtrl, "Ctrl", 0xA2, ModifierFamily::ctrl},
      {KeySpec::RControl, "Ctrl", 0xA3, ModifierFamily::ctrl},
      {KeySpec::ROption, "Alt", 0xA5, ModifierFamily::alt},
      {KeySpec::LCmd, "Win", 0x5B, ModifierFamily::win},
      {KeySpec::CapsLock, "CapsLock", 0x14, ModifierFamily::caps_lock},
      {KeySpec::Fn, "Fn", 0x00, ModifierFamily::none},
      {KeySpec::A, "A", 0x41, ModifierFamily::none},
      {KeySpec::Z, "Z", 0x5A, ModifierFamily::none},
      {KeySpec::Num0, "0", 0x30, ModifierFamily::none},
      {KeySpec::Num9, "9", 0x39, ModifierFamily::none},
      {KeySpec::F1, "F1", 0x70, ModifierFamily::none},
      {KeySpec::F24, "F24", 0x87, ModifierFamily::none},
      {KeySpec::Escape, "Esc", 0x1B, ModifierFamily::none},
      {KeySpec::UpArrow, "↑", 0x26, ModifierFamily::none},
      {KeySpec::RightArrow, "→", 0x27, ModifierFamily::none},
      {KeySpec::Equal, "=", 0xBB, ModifierFamily::none},
      {KeySpec::Backslash, "\\", 0xDC, ModifierFamily::none},
      {KeySpec::Backtick, "`", 0xC0, ModifierFamily::none},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(key_name(row.key));
    EXPECT_EQ(key_label(row.key), row.label);
    EXPECT_EQ(virtual_key_code(row.key), row.virtual_key);
    EXPECT_EQ(modifier_family(row.key), row.family);
  }
}

TEST(KeySpecAttributes, OnlyTheFirstFifteenKeysHaveAModifierFamily) {
  for (std::size_t i = 0; i < kKeySpecCount; ++i) {
    const auto key = static_cast<KeySpec>(i);
    EXPECT_EQ(modifier_family(key) != ModifierFamily::none, i < 15) << key_name(key);
  }
}

struct ComboCase {
  std::string_view name;
  std::vector<KeySpec> keys;
  std::optional<std::string> message;
};

TEST(ValidateHotkeyCombo, RulesInOrder) {
  using enum KeySpec;
  const std::string reserved = " 是 Windows 系统保留快捷键，无法使用";
  const std::string same_family = "不能同时使用同一修饰键的左右版本（如 Left Ctrl + Right Ctrl）";
  const std::string letters_only =
      "快捷键必须包含至少一个修饰键（Ctrl/Shift/Alt/Win）或非字母数字键（如功能键、符号键等）";
  const ComboCase cases[] = {
      {"empty", {}, "快捷键不能为空"},
      {"four keys win over other rules", {A, B, LCtrl, RCtrl}, "快捷键最多支持 3 个键"},
      {"letter alone", {A}, letters_only},
      {"letter and digit", {A, Num1}, letters_only},
      {"letter and function key", {A, F1}, std::nullopt},
      {"escape alone", {Escape}, "Esc 键被保留用于取消正在运行的 Agent，不能单独作为快捷键"},
      {"ctrl and escape", {LCtrl, Escape}, std::nullopt},
      {"left and right ctrl", {LCtrl, RCtrl}, same_family},
      {"alt with its second name", {LAlt, LOption}, same_family},
      {"win with its second name", {RWin, RCmd}, same_family},
      {"caps lock twice", {CapsLock, CapsLock}, same_family},
      {"left ctrl alone", {LCtrl}, "左 Ctrl 是 Windows 系统保留快捷键，无法使用"},
      {"left control alone", {LControl}, "左 Ctrl 是 Windows 系统保留快捷键，无法使用"},
      {"right ctrl alone", {RCtrl}, std::nullopt},
      {"right control alone", {RControl}, std::nullopt},
      {"ctrl c", {LCtrl, C}, "Ctrl+C" + reserved},
      {"f5 alone", {F5}, "F5" + reserved},
      {"home alone", {Home}, "Home" + reserved},
      {"labels in list order, any side", {RShift, Escape, LControl}, "Shift+Esc+Ctrl" + reserved},
      {"tab with right option", {Tab, ROption}, "Tab+Alt" + reserved},
      {"win up", {LWin, UpArrow}, "Win+↑" + reserved},
      {"ctrl alt delete", {Delete, RAlt, RCtrl}, "Delete+Alt+Ctrl" + reserved},
      {"alt space", {LAlt, Space}, std::nullopt},
      {"ctrl shift alt", {LCtrl, LShift, LAlt}, std::nullopt},
      {"right alt", {RAlt}, std::nullopt},
      {"fn alone", {Fn}, std::nullopt},
      {"space alone", {Space}, std::nullopt},
      {"win alone", {LWin}, std::nullopt},
      {"fn twice passes the family rule", {Fn, Fn}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validate_hotkey_combo(c.keys), c.message) << c.name;
  }
}

}  // namespace
}  // namespace orvane::config
