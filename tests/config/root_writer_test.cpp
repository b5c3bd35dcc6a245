/*
 * Checks the way out of the program: an AppConfig written as pretty text, compact text or a JSON
 * value, and copied by clone_app_config. Key order, null against left-out keys and the absence of
 * legacy keys are pinned first. Written text is then read back with the reader to prove that
 * nothing but the legacy keys gets lost.
 */
#include <gtest/gtest.h>

#include "config/app_config_reader.h"
#include "config/asr/speech_section_parts.h"
#include "config/config_writer.h"
#include "json/read_write.h"
#include "root_fixture.h"
#include "support/speech_section.h"

namespace orvane::config {
namespace {

using test::root_fixture;

// The pretty form ends without a line break while a fixture file may have one. Only a single one
// is removed, so extra blank lines would still show up as a difference.
std::string without_final_newline(std::string text) {
  if (text.ends_with('\n')) text.pop_back();
  return text;
}

// Top-level keys of a written text, in the order written.
std::vector<std::string> top_level_keys(const std::string& text) {
  // The parse only proves that the text is JSON. The names come from the scan below, because a
  // parsed value keeps its keys in byte order and would hide the order written.
  auto parsed = json::read_text<json::Value>(text);
  EXPECT_TRUE(parsed) << parsed.error();
  std::vector<std::string> keys;
  std::size_t depth = 0;
  bool in_string = false;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Takes the character after a backslash as it stands, so an escaped quote does not end the
        // string.
        current += text[++i];
      } else if (c == '"') {
        in_string = false;
        std::size_t next = text.find_first_not_of(" \n", i + 1);
        // A string is a top-level key when it closes at depth 1 and a colon follows. In
        // `{"ui":{"a":"b"}}`, `ui` counts, `a` sits at depth 2, and `b` has no colon after it.
        if (depth == 1 && next != std::string::npos && text[next] == ':') keys.push_back(current);
      } else {
        current += c;
      }
    } else if (c == '"') {
      in_string = true;
      current.clear();
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return keys;
}

// Sets what the defaults may leave open. `preserve_clipboard`, `chat`, `ui` and `network` matter
// most, because the writer drops those keys when unset and the order test expects them.
AppConfig every_top_level_value_set() {
  AppConfig config = default_app_config();
  config.preserve_clipboard = true;
  config.mouse_trigger = MouseTriggerConfig{true, MouseButton::button4, std::nullopt};
  config.test_plan = false;
  config.chat = ChatSettings{false};
  config.auth = AuthState{UserProfile{"u1", "名字", std::nullopt}};
  config.ui = UiState{true};
  config.network = NetworkSettings{"system", std::nullopt};
  return config;
}

// Compares byte for byte, so indentation, key order and number format all count. A changed default
// needs a changed golden file.
TEST(RootWriter, DefaultConfigurationMatchesTheGoldenFile) {
  EXPECT_EQ(serialize_app_config_pretty(default_app_config()),
            without_final_newline(root_fixture("default_config.json")));
}

TEST(RootWriter, KeyOrderWithTheHotkeysBetweenLanguageAndAi) {
  const std::vector<std::string> order = {
      "config_version", "injection_mode", "audio_device", "language", "hotkey", "recording_hotkey",
      "freemode_hotkey", "macos_recording_key", "windows_recording_key", "macos_freemode_key",
      "windows_freemode_key", "unified_hotkey_mode", "unified_hotkey", "short_press_action", "long_press_action",
      "esc_cancel_enabled", "ai", "text_normalization_enabled", "text_normalization_rules",
      "remove_trailing_period", "voice_input_organize_level", "silent_start", "enable_logging",
      "preserve_clipboard", "save_transcription_to_clipboard", "use_direct_input", "mute_while_recording", "theme",
      "enable_mouse_trigger", "mouse_trigger", "asr", "test_plan", "debug_mode", "chat", "auth", "ui", "network"};
  const AppConfig config = every_top_level_value_set();
  EXPECT_EQ(top_level_keys(serialize_app_config_pretty(config)), order);
  // The compact form has to keep the same order, not just the same content.
  EXPECT_EQ(top_level_keys(serialize_app_config_compact(config)), order);
}

TEST(RootWriter, ThreeFormsHoldTheSameContent) {
  // The plain AppConfig{} adds the case where optional members are unset.
  for (const AppConfig& config : {default_app_config(), every_top_level_value_set(), AppConfig{}}) {
    const json::Value tree = serialize_app_config_value(config);
    const std::string compact = serialize_app_config_compact(config);
    // If the text fails to parse, null takes its place; that never equals the object in `tree`, so
    // the check fails instead of dereferencing an error.
    EXPECT_EQ(json::parse(serialize_app_config_pretty(config)).value_or(nullptr), tree);
    EXPECT_EQ(json::parse(compact).value_or(nullptr), tree);
  }
}

TEST(RootWriter, UnsetValuesAreNullOrLeftOut) {
  AppConfig config;  // every optional member unset
  config.hotkeys.short_press_action = HotkeyPressAction::None;
  const json::Value tree = serialize_app_config_value(config);
  // These four keys vanish when unset, while the keys in the next list stay and hold null.
  for (const char* left_out : {"preserve_clipboard", "chat", "ui", "network"}) {
    EXPECT_FALSE(tree.contains(left_out)) << left_out;
  }
  for (const char* null_key : {"audio_device", "language", "text_normalization_rules", "voice_input_organize_level",
                               "theme", "ai", "auth", "mouse_trigger", "test_plan", "long_press_action",
                               "unified_hotkey", "esc_cancel_enabled"}) {
    ASSERT_TRUE(tree.contains(null_key)) << null_key;
    EXPECT_TRUE(tree[null_key].is_null()) << null_key;
  }
  // The action `None` is a set value and is written as text, unlike the unset `long_press_action`,
  // which is null.
  EXPECT_EQ(tree["short_press_action"], "None");
  EXPECT_EQ(tree["hotkey"], "Alt+Space");
  // The full order above has 37 keys; without the four left out, 33 remain.
  EXPECT_EQ(tree.size(), 33u);

  config.ui = UiState{};
  config.network = NetworkSettings{std::nullopt, "http://proxy:1"};
  const std::string compact = serialize_app_config_compact(config);
  // A section that is present but empty is written as `{}`, and an unset member inside `network`
  // is dropped rather than written as null.
  EXPECT_NE(compact.find(R"("ui":{},"network":{"proxy_url":"http://proxy:1"})"), std::string::npos) << compact;
}

TEST(RootWriter, LegacyCorrectionKeysAreNeverWritten) {
  auto old = parse_app_config(root_fixture("legacy_flat_keys.json"));
  ASSERT_TRUE(old) << old.error();
  const std::string written = serialize_app_config_pretty(*old);
  for (const char* key : {"enable_ai_correction", "corrector_qwen_model", "custom_models_qwen", "enabled_providers",
                          "corrector_api_key", "text_normalization_pattern"}) {
    // Searches the whole text, so a legacy key is caught at any depth.
    EXPECT_EQ(written.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(serialize_app_config_pretty(default_app_config()).find("corrector_"), std::string::npos);
}

// After one pass through the writer the result must settle: reading it back gives the same
// configuration, and writing that gives the same text.
TEST(RootWriter, ReadWriteReadIsStable) {
  for (const char* name : {"current_v3.json", "legacy_flat_keys.json", "hand_edited.json", "default_config.json"}) {
    SCOPED_TRACE(name);
    auto first = parse_app_config(root_fixture(name));
    ASSERT_TRUE(first) << first.error();
    const std::string written = serialize_app_config_pretty(*first);
    auto second = parse_app_config(written);
    ASSERT_TRUE(second) << second.error();
    AppConfig expected = *first;
    expected.legacy_ai_correction = {};  // read, never written
    EXPECT_EQ(*second, expected);
    EXPECT_EQ(serialize_app_config_pretty(*second), written);
    // Takes the same round trip through the JSON value, without any text in between.
    auto from_value = read_app_config_value(serialize_app_config_value(*second));
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(*from_value, *second);
  }
  AppConfig defaults = default_app_config();
  auto reread = parse_app_config(serialize_app_config_pretty(defaults));
  ASSERT_TRUE(reread);
  // Cleared because legacy values cannot come back from text that does not hold them.
  defaults.legacy_ai_correction = {};
  EXPECT_EQ(*reread, defaults);
}

TEST(ConfigurationCopies, ShareNothingWithTheirSource) {
  auto source = parse_app_config(root_fixture("legacy_flat_keys.json"));
  ASSERT_TRUE(source);
  AppConfig copy = clone_app_config(*source);
  EXPECT_EQ(copy, *source);
  EXPECT_EQ(serialize_app_config_pretty(copy), serialize_app_config_pretty(*source));
  // Sections missing in the source must stay missing in the copy.
  EXPECT_FALSE(copy.chat || copy.ui || copy.network);

  // Changes the copy in a list, a map, a string and the speech section. Each of these would show
  // through in the source if the two shared storage.
  copy.legacy_ai_correction.custom_models_qwen->at(0) = "changed";
  (*copy.legacy_ai_correction.enabled_providers)["qwen"] = false;
  copy.hotkeys.windows_recording_key->append("!");
  orvane::test::patch_speech_section(copy, {{"custom_providers", nlohmann::json::array({{{"id", ""}, {"name", ""}}})}});
  EXPECT_EQ(source->legacy_ai_correction.custom_models_qwen->at(0), "qwen-max");
  EXPECT_EQ(source->legacy_ai_correction.enabled_providers->at("qwen"), true);
  EXPECT_EQ(source->hotkeys.windows_recording_key, "CapsLock");
  // The provider added to the copy must not appear here.
  EXPECT_TRUE(custom_speech_providers(*source->asr).empty());
}

}  // namespace
}  // namespace orvane::config
