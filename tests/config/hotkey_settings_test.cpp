#include <gtest/gtest.h>

#include "config/hotkey/hotkey_config.h"
#include "hotkey_combo.h"

namespace orvane::config {
namespace {

using enum KeySpec;

using test::combo;

HotkeyConfig dual(std::optional<HotkeyCombo> recording, std::optional<HotkeyCombo> freemode) {
  HotkeyConfig config;
  config.recording_hotkey = std::move(recording);
  config.freemode_hotkey = std::move(freemode);
  return config;
}

HotkeyConfig unified(std::optional<HotkeyCombo> hotkey) {
  HotkeyConfig config;
  config.unified_hotkey_mode = HotkeyPressMode::ShortPressRecord;
  config.unified_hotkey = std::move(hotkey);
  return config;
}

TEST(HotkeyDefaults, UnifiedModeOnRightAltWithBothActions) {
  const HotkeyConfig config = default_hotkey_config();
  EXPECT_EQ(config.hotkey, "Alt+Space");
  EXPECT_EQ(config.unified_hotkey_mode, HotkeyPressMode::ShortPressRecord);
  EXPECT_EQ(config.unified_hotkey, combo({RAlt}, true));
  EXPECT_EQ(config.short_press_action, HotkeyPressAction::VoiceInput);
  EXPECT_EQ(config.long_press_action, HotkeyPressAction::VoiceAssistant);
  EXPECT_FALSE(config.recording_hotkey || config.freemode_hotkey || config.windows_recording_key ||
               config.windows_freemode_key || config.macos_recording_key || config.macos_freemode_key ||
               config.esc_cancel_enabled);
  EXPECT_EQ(hotkey_config_errors(config), std::nullopt);
}

TEST(HotkeyConfigErrors, DualAndUnifiedModes) {
  const std::string same = "按着说快捷键和自由说快捷键不能相同";
  HotkeyConfig unified_with_equal_dual = unified(combo({RAlt}));
  unified_with_equal_dual.recording_hotkey = combo({F9});
  unified_with_equal_dual.freemode_hotkey = combo({F9});
  const struct {
    std::string_view name;
    HotkeyConfig config;
    std::optional<std::string> message;
  } cases[] = {
      {"dual, nothing set", dual(std::nullopt, std::nullopt), std::nullopt},
      {"dual, only freemode", dual(std::nullopt, combo({F9})), std::nullopt},
      {"dual, only recording, invalid", dual(combo({LCtrl}), std::nullopt), "左 Ctrl 是 Windows 系统保留快捷键，无法使用"},
      {"dual, same keys in other order", dual(combo({LCtrl, LWin}), combo({LWin, LCtrl})), std::nullopt},
      {"dual, equal keys, other block flag", dual(combo({F9}, true), combo({F9}, false)), same},
      {"dual, recording problem before equality", dual(combo({A}), combo({A})),
       "快捷键必须包含至少一个修饰键（Ctrl/Shift/Alt/Win）或非字母数字键（如功能键、符号键等）"},
      {"dual, freemode problem", dual(combo({F9}), combo({})), "快捷键不能为空"},
      {"unified, unset combination", unified(std::nullopt), "统一快捷键未设置"},
      {"unified, empty combination", unified(combo({})), "快捷键不能为空"},
      {"unified ignores equal dual combinations", unified_with_equal_dual, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(hotkey_config_errors(c.config), c.message) << c.name;
}

TEST(HotkeyPressResolution, SetActionsWinAndUnsetOnesFollowTheMode) {
  using Mode = std::optional<HotkeyPressMode>;
  using Action = std::optional<HotkeyPressAction>;
  const struct {
    Mode mode;
    Action short_action, long_action;
    HotkeyPressAction short_expected, long_expected;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, HotkeyPressAction::VoiceInput, HotkeyPressAction::VoiceAssistant},
      {HotkeyPressMode::ShortPressRecord, std::nullopt, std::nullopt, HotkeyPressAction::VoiceInput,
       HotkeyPressAction::VoiceAssistant},
      {HotkeyPressMode::LongPressRecord, std::nullopt, std::nullopt, HotkeyPressAction::VoiceAssistant,
       HotkeyPressAction::VoiceInput},
      {HotkeyPressMode::LongPressRecord, HotkeyPressAction::None, HotkeyPressAction::None, HotkeyPressAction::None,
       HotkeyPressAction::None},
  };
  for (const auto& c : cases) {
    HotkeyConfig config;
    config.unified_hotkey_mode = c.mode;
    config.short_press_action = c.short_action;
    config.long_press_action = c.long_action;
    EXPECT_EQ(resolve_short_press_action(config), c.short_expected);
    EXPECT_EQ(resolve_long_press_action(config), c.long_expected);
  }
}

TEST(HotkeyUsability, NeedsAKeyInTheCombinationOfTheMode) {
  EXPECT_FALSE(has_usable_hotkey(dual(std::nullopt, std::nullopt)));
  EXPECT_FALSE(has_usable_hotkey(dual(combo({}), combo({}))));
  EXPECT_TRUE(has_usable_hotkey(dual(std::nullopt, combo({F9}))));
  EXPECT_FALSE(has_usable_hotkey(unified(combo({}))));
  HotkeyConfig unified_without_own = unified(std::nullopt);
  unified_without_own.recording_hotkey = combo({F9});
  EXPECT_FALSE(has_usable_hotkey(unified_without_own));
  EXPECT_TRUE(has_usable_hotkey(unified(combo({RAlt}))));
}

TEST(EnsureUsableHotkey, RestoresDefaultsButKeepsSetActionsTextAndEscSwitch) {
  HotkeyConfig config = dual(std::nullopt, std::nullopt);
  config.hotkey = "Ctrl+Q";
  config.esc_cancel_enabled = false;
  config.windows_recording_key = "RightAlt";
  config.long_press_action = HotkeyPressAction::None;
  ensure_usable_hotkey(config);

  HotkeyConfig expected = default_hotkey_config();
  expected.hotkey = "Ctrl+Q";
  expected.esc_cancel_enabled = false;
  expected.long_press_action = HotkeyPressAction::None;
  EXPECT_EQ(config, expected);

  HotkeyConfig usable = dual(combo({F9}), std::nullopt);
  const HotkeyConfig before = usable;
  ensure_usable_hotkey(usable);
  EXPECT_EQ(usable, before);

  HotkeyConfig empty_unified = unified(combo({}));
  ensure_usable_hotkey(empty_unified);
  EXPECT_EQ(empty_unified.unified_hotkey, combo({RAlt}));
}

TEST(CopyHotkeySettings, TakesEverythingButTheTargetsTextAndEscSwitch) {
  HotkeyConfig source = default_hotkey_config();
  source.hotkey = "source text";
  source.esc_cancel_enabled = true;
  source.macos_freemode_key = "Fn";
  HotkeyConfig target = dual(combo({F9}), combo({F10}));
  target.hotkey = "target text";
  target.esc_cancel_enabled = false;

  copy_hotkey_settings(target, source);

  HotkeyConfig expected = source;
  expected.hotkey = "target text";
  expected.esc_cancel_enabled = false;
  EXPECT_EQ(target, expected);
}

TEST(HotkeyPressNames, DebugTexts) {
  EXPECT_EQ(fmt_hotkey_press_action(HotkeyPressAction::None), "None");
  EXPECT_EQ(fmt_hotkey_press_mode(HotkeyPressMode::LongPressRecord), "LongPressRecord");
  EXPECT_EQ(fmt_hotkey_press_mode(std::optional<HotkeyPressMode>{}), "None");
  EXPECT_EQ(fmt_hotkey_press_mode(std::optional{HotkeyPressMode::ShortPressRecord}), "Some(ShortPressRecord)");
}

}  // namespace
}  // namespace orvane::config
