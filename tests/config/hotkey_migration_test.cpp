#include <gtest/gtest.h>

#include <algorithm>

#include "config/hotkey/hotkey_migration.h"
#include "hotkey_combo.h"
#include "log/log.h"

namespace orvane::config {
namespace {

using enum KeySpec;
using log::Level;

using test::combo;

struct Line {
  Level level;
  std::string message;
  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
  return out << static_cast<int>(line.level) << ' ' << line.message;
}

std::vector<Line> captured(const log::Capture& capture) {
  std::vector<Line> lines;
  for (const auto& line : capture.lines()) {
    EXPECT_EQ(line.target, "orvane_desktop_lib::config::hotkey_config");
    lines.push_back({line.level, line.message});
  }
  return lines;
}

const Line kNewUser{Level::debug, "[Config Migration] New user or upgraded user, applying unified mode defaults"};
const Line kLegacyUser{Level::debug,
                       "[Config Migration] Legacy user detected (has old hotkey config), keeping unified_hotkey_mode = None"};
Line short_migrated(std::string_view action) {
  return {Level::info, "[Config Migration v4->v5] Migrating short_press_action from unified_hotkey_mode: " +
                           std::string(action)};
}
Line long_migrated(std::string_view action) {
  return {Level::info, "[Config Migration v4->v5] Migrating long_press_action from unified_hotkey_mode: " +
                           std::string(action)};
}

TEST(LegacyHotkeyKeys, NamesAndSpellings) {
  const struct {
    std::string_view name;
    std::vector<KeySpec> keys;
  } cases[] = {
      {"alt", {RAlt}},          {"RightAlt", {RAlt}},     {" \t RIGHTALT\u3000", {RAlt}},
      {"Caps", {CapsLock}},     {"capslock", {CapsLock}}, {"ctrl", {LCtrl, LWin}},
      {"CtrlWin", {LCtrl, LWin}}, {"Ctrl+Win", {LCtrl, LWin}},
  };
  for (const auto& c : cases) {
    log::Capture capture;
    EXPECT_EQ(legacy_hotkey_keys(c.name), combo(c.keys)) << c.name;
    EXPECT_TRUE(capture.lines().empty()) << c.name;
  }
}

TEST(LegacyHotkeyKeys, UnknownNameFallsBackWithAWarningNamingTheTextAsGiven) {
  log::Capture capture;
  EXPECT_EQ(legacy_hotkey_keys(" F13"), combo({LCtrl, LWin}));
  EXPECT_EQ(captured(capture),
            (std::vector<Line>{{Level::warn, "Unknown legacy Windows hotkey:  F13, defaulting to LCtrl+LWin"}}));
}

TEST(LegacyHotkeyKeyNames, FoldSpellingsIntoThreeNames) {
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {std::nullopt, std::nullopt},   {"Right Alt", "RightAlt"}, {"Option+Alt", "RightAlt"},
      {"option", "RightAlt"},         {"Caps-Lock", "CapsLock"}, {"caps_lock_key", "CapsLock"},
      {"ctrl+win", "CtrlWin"},        {"F13", "CtrlWin"},        {"", "CtrlWin"},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(legacy_hotkey_key_names(given), expected);
}

TEST(MigrateHotkeyConfig, NewUserGetsUnifiedDefaults) {
  HotkeyConfig given;
  given.hotkey = "Ctrl+Shift+H";
  given.esc_cancel_enabled = false;
  log::Capture capture;
  const HotkeyConfig result = migrate_hotkey_config(given);

  HotkeyConfig expected = default_hotkey_config();
  expected.hotkey = "Ctrl+Shift+H";
  expected.esc_cancel_enabled = false;
  EXPECT_EQ(result, expected);
  EXPECT_EQ(captured(capture), (std::vector<Line>{kNewUser, short_migrated("VoiceInput"), long_migrated("VoiceAssistant")}));
}

TEST(MigrateHotkeyConfig, UnifiedModeFillsOnlyUnsetActionsFromTheMode) {
  HotkeyConfig long_mode;
  long_mode.unified_hotkey_mode = HotkeyPressMode::LongPressRecord;
  long_mode.unified_hotkey = combo({});  // an empty unified combination passes unchanged
  {
    log::Capture capture;
    const HotkeyConfig result = migrate_hotkey_config(long_mode);
    EXPECT_EQ(result.short_press_action, HotkeyPressAction::VoiceAssistant);
    EXPECT_EQ(result.long_press_action, HotkeyPressAction::VoiceInput);
    EXPECT_EQ(result.unified_hotkey, combo({}));
    EXPECT_EQ(captured(capture),
              (std::vector<Line>{kNewUser, short_migrated("VoiceAssistant"), long_migrated("VoiceInput")}));
  }
  long_mode.short_press_action = HotkeyPressAction::None;
  long_mode.long_press_action = HotkeyPressAction::None;
  log::Capture capture;
  const HotkeyConfig result = migrate_hotkey_config(long_mode);
  EXPECT_EQ(result.short_press_action, HotkeyPressAction::None);
  EXPECT_EQ(result.long_press_action, HotkeyPressAction::None);
  EXPECT_EQ(captured(capture), std::vector<Line>{kNewUser});
}

TEST(MigrateHotkeyConfig, LegacyWindowsKeyKeepsDualModeAndItsText) {
  HotkeyConfig given;
  given.windows_recording_key = " RightAlt ";
  log::Capture capture;
  const HotkeyConfig result = migrate_hotkey_config(given);

  HotkeyConfig expected = given;
  expected.recording_hotkey = combo({RAlt});
  expected.unified_hotkey = combo({RAlt});  // no free-mode combination: the default one
  EXPECT_EQ(result, expected);
  EXPECT_EQ(captured(capture),
            (std::vector<Line>{{Level::info, "[Config Migration] Migrating Windows recording key:  RightAlt "},
                               kLegacyUser}));
}

TEST(MigrateHotkeyConfig, NormalizesTheStoredWindowsRecordingKeyName) {
  const struct {
    std::string_view given;
    std::string_view stored;
  } cases[] = {
      {"ctrl+WIN", "CtrlWin"},   {"Win+Ctrl", "CtrlWin"}, {"RIGHT_ALT", "RightAlt"}, {"ralt", "RightAlt"},
      {"Caps_Lock", "CapsLock"}, {"F13", "F13"},          {" caps", " caps"},
      {"CAPSLOC\u212A", "CapsLock"},  // the Kelvin sign lower-cases to k
  };
  for (const auto& c : cases) {
    HotkeyConfig given;
    given.windows_recording_key = std::string(c.given);
    EXPECT_EQ(migrate_hotkey_config(given).windows_recording_key, c.stored) << c.given;
  }
}

TEST(MigrateHotkeyConfig, EmptyDualCombinationIsDroppedOrRebuilt) {
  HotkeyConfig given;
  given.recording_hotkey = combo({});
  given.freemode_hotkey = combo({});
  given.windows_freemode_key = "CapsLock";
  const HotkeyConfig result = migrate_hotkey_config(given);
  EXPECT_EQ(result.recording_hotkey, std::nullopt);
  EXPECT_EQ(result.freemode_hotkey, combo({CapsLock}));
  EXPECT_EQ(result.unified_hotkey, combo({CapsLock}));  // taken from the free-mode combination
  EXPECT_EQ(result.unified_hotkey_mode, std::nullopt);
}

TEST(MigrateHotkeyConfig, ConflictingWindowsKeysAreCorrectedIntoValidSettings) {
  HotkeyConfig given;
  given.windows_recording_key = "rightalt";
  given.windows_freemode_key = "RightAlt";
  log::Capture capture;
  const HotkeyConfig result = migrate_hotkey_config(given);

  EXPECT_EQ(result.windows_recording_key, "RightAlt");
  EXPECT_EQ(result.windows_freemode_key, "CapsLock");
  EXPECT_EQ(result.recording_hotkey, combo({RAlt}));
  EXPECT_EQ(result.freemode_hotkey, combo({CapsLock}));  // rebuilt from the corrected name
  EXPECT_EQ(result.unified_hotkey, combo({RAlt}));
  EXPECT_EQ(hotkey_config_errors(result), std::nullopt);
  EXPECT_EQ(captured(capture),
            (std::vector<Line>{
                {Level::info, "[Config Migration] Migrating Windows recording key: rightalt"},
                {Level::info, "[Config Migration] Migrating Windows freemode key: RightAlt"},
                kLegacyUser,
                {Level::warn, "[Hotkey Conflict] Windows recording and freemode keys conflict: both set to 'RightAlt'"},
                {Level::info, "[Hotkey Conflict] Found alternative Windows key: CapsLock"},
                {Level::info, "[Hotkey Conflict] Auto-corrected Windows freemode key to: CapsLock"},
                {Level::info, "[Hotkey Conflict] Startup conflict detection completed, conflicts auto-corrected"},
            }));
}

// Whatever spelling the two equal names share, the corrected settings must pass
// validation; a spelling that still means the right Alt key gets CapsLock.
TEST(MigrateHotkeyConfig, EveryCorrectedConflictGivesDistinctCombinations) {
  const struct {
    std::string_view key, replacement;
    std::vector<KeySpec> recording, freemode;
  } cases[] = {
      {"Alt", "CapsLock", {RAlt}, {CapsLock}},
      {" RightAlt ", "CapsLock", {RAlt}, {CapsLock}},
      {"CapsLock", "RightAlt", {CapsLock}, {RAlt}},
      {"CtrlWin", "RightAlt", {LCtrl, LWin}, {RAlt}},
      {"F13", "RightAlt", {LCtrl, LWin}, {RAlt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    HotkeyConfig given;
    given.windows_recording_key = std::string(c.key);
    given.windows_freemode_key = std::string(c.key);
    log::Capture capture;
    const HotkeyConfig result = migrate_hotkey_config(given);
    EXPECT_EQ(result.windows_freemode_key, c.replacement);
    EXPECT_EQ(result.recording_hotkey, combo(c.recording));
    EXPECT_EQ(result.freemode_hotkey, combo(c.freemode));
    EXPECT_EQ(hotkey_config_errors(result), std::nullopt);
    const Line found{Level::info, "[Hotkey Conflict] Found alternative Windows key: " + std::string(c.replacement)};
    const std::vector<Line> lines = captured(capture);
    EXPECT_NE(std::ranges::find(lines, found), lines.end());
  }
}

TEST(MigrateHotkeyConfig, ConflictCorrectionLeavesCombinationsThatDoNotCollide) {
  HotkeyConfig given;
  given.recording_hotkey = combo({LCtrl, LWin});  // the user's own, not made from the key name
  given.windows_recording_key = "RightAlt";
  given.windows_freemode_key = "RightAlt";
  const HotkeyConfig result = migrate_hotkey_config(given);
  EXPECT_EQ(result.windows_freemode_key, "CapsLock");
  EXPECT_EQ(result.recording_hotkey, combo({LCtrl, LWin}));
  EXPECT_EQ(result.freemode_hotkey, combo({RAlt}));
}

TEST(MigrateHotkeyConfig, WindowsKeysThatDifferAfterNormalizingAreNotAConflict) {
  HotkeyConfig given;
  given.windows_recording_key = "RightAlt";
  given.windows_freemode_key = "rightalt";  // the free-mode name is compared as stored
  const HotkeyConfig result = migrate_hotkey_config(given);
  EXPECT_EQ(result.windows_freemode_key, "rightalt");
}

TEST(MigrateHotkeyConfig, ConflictingMacosKeysOfALegacyUser) {
  const struct {
    std::string_view key, replacement, search_line;
  } cases[] = {
      {"Option", "Fn", "[Hotkey Conflict] Special case: current key is Option, returning Fn"},
      {"Control", "Option", "[Hotkey Conflict] Found alternative macOS key: Option"},
  };
  for (const auto& c : cases) {
    HotkeyConfig given;
    given.recording_hotkey = combo({F9});
    given.macos_recording_key = std::string(c.key);
    given.macos_freemode_key = std::string(c.key);
    log::Capture capture;
    const HotkeyConfig result = migrate_hotkey_config(given);
    EXPECT_EQ(result.macos_recording_key, c.key);
    EXPECT_EQ(result.macos_freemode_key, c.replacement);
    EXPECT_EQ(captured(capture),
              (std::vector<Line>{
                  kLegacyUser,
                  {Level::warn, "[Hotkey Conflict] macOS recording and freemode keys conflict: both set to '" +
                                    std::string(c.key) + "'"},
                  {Level::info, std::string(c.search_line)},
                  {Level::info, "[Hotkey Conflict] Auto-corrected macOS freemode key to: " + std::string(c.replacement)},
                  {Level::info, "[Hotkey Conflict] Startup conflict detection completed, conflicts auto-corrected"},
              }));
  }
}

TEST(MigrateHotkeyConfig, EqualOldKeysAreLeftAloneOutsideDualMode) {
  HotkeyConfig unified_user = default_hotkey_config();
  unified_user.windows_recording_key = "CapsLock";
  unified_user.windows_freemode_key = "CapsLock";
  log::Capture capture;
  EXPECT_EQ(migrate_hotkey_config(unified_user).windows_freemode_key, "CapsLock");
  EXPECT_EQ(captured(capture),
            (std::vector<Line>{{Level::info, "[Config Migration] Migrating Windows recording key: CapsLock"},
                               {Level::info, "[Config Migration] Migrating Windows freemode key: CapsLock"},
                               kNewUser}));

  HotkeyConfig macos_only;  // macOS names alone never make a legacy user
  macos_only.macos_recording_key = "Option";
  macos_only.macos_freemode_key = "Option";
  const HotkeyConfig result = migrate_hotkey_config(macos_only);
  EXPECT_EQ(result.unified_hotkey_mode, HotkeyPressMode::ShortPressRecord);
  EXPECT_EQ(result.macos_freemode_key, "Option");
}

}  // namespace
}  // namespace orvane::config
