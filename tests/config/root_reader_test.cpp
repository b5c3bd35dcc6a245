/*
 * Pins down how JSON becomes an AppConfig through three entry points: parse_app_config for text,
 * read_app_config_value for a parsed value and read_app_config_owned_value for a value handed
 * over. read_both sends one document through them, and read_agreeing builds on it for documents
 * that must be accepted. Accepted documents are compared by member or as whole structs, refused
 * ones by their message. The later tests cover where text and value part ways, which oddities are
 * tolerated and how deep a document may nest. The tests share no state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "config/app_config_reader.h"
#include "config/asr/asr_config.h"
#include "config/asr/services/volcengine_asr_config.h"
#include "json/read_write.h"
#include "root_fixture.h"

namespace orvane::config {
namespace {

using test::root_fixture;

// Reads a document both ways: as text, and (when it parses) as a value. Both
// must agree; the text message only adds its position.
struct BothWays {
  // Filled for each document, with either a configuration or an error message that ends in a
  // position.
  Result<AppConfig> text;
  // Unset means the text was not JSON at all. Set but holding an error means the JSON was well
  // formed and the reader refused its content, so tests check the two states separately.
  std::optional<Result<AppConfig>> value;
};

std::string without_position(const std::string& message) {
  // Searching from the end matters because a message can quote text from the document, and that
  // text could hold the same words.
  const auto at = message.rfind(" at line ");
  return at == std::string::npos ? message : message.substr(0, at);
}

// Compares the two value readers with each other here, but leaves the comparison of text and value
// to the caller, since some documents are meant to differ between them.
BothWays read_both(std::string_view document) {
  BothWays both{parse_app_config(document), std::nullopt};
  if (auto value = json::parse(document)) {
    both.value = read_app_config_value(*value);
    // The copy is what gets moved from, so the value read just before stays untouched.
    json::Value owned = *value;
    auto from_owned = read_app_config_owned_value(std::move(owned));
    // Success or failure must match first; only then is it known whether to compare configurations
    // or messages. A mismatch is reported here and skips both branches below.
    EXPECT_EQ(from_owned.has_value(), both.value->has_value());
    if (from_owned && *both.value) {
      EXPECT_EQ(*from_owned, **both.value);
    } else if (!from_owned && !*both.value) {
      EXPECT_EQ(from_owned.error(), both.value->error());
    }
  }
  return both;
}

// For documents that must be accepted. It returns a value, and GoogleTest's ASSERT macros work
// only in functions returning void, so failures are recorded with EXPECT and the code has to carry
// on after them.
AppConfig read_agreeing(std::string_view document) {
  BothWays both = read_both(document);
  EXPECT_TRUE(both.text) << both.text.error();
  EXPECT_TRUE(both.value && *both.value) << (both.value ? both.value->error() : "not a JSON value");
  // Both results are checked again because the EXPECT lines above do not stop the function, and
  // dereferencing an empty optional or a failed result would be undefined.
  if (both.text && both.value && *both.value) {
    EXPECT_EQ(*both.text, **both.value);
  }
  // After a failed read the caller still gets a usable object; its own checks then fail as well,
  // next to the error already reported.
  return both.text.value_or(AppConfig{});
}

// An empty object does not yield the same configuration as default_app_config, as the last check
// shows. The reader fills in only what the three assignments below spell out, plus the defaults
// that HotkeyConfig itself carries.
TEST(RootReader, EmptyObjectGivesOnlyTheReadersDefaults) {
  const AppConfig config = read_agreeing("{}");
  AppConfig expected;  // every optional member unset, legacy keys without values
  // A file without a version reads as version 0, which keeps it apart from files that state one.
  expected.config_version = 0;
  expected.injection_mode = "paste";
  expected.asr = default_asr_config();
  // Comparing the whole struct catches any other member that the reader might fill in, without
  // listing the members.
  EXPECT_EQ(config, expected);
  EXPECT_EQ(config.hotkeys, HotkeyConfig{});
  EXPECT_EQ(config.hotkeys.hotkey, "Alt+Space");
  EXPECT_NE(config, default_app_config());
}

// Reads a file of version 3 and checks members from each area of the configuration, including
// non-ASCII text and a line break inside the rules.
TEST(RootReader, CurrentVersionFile) {
  const AppConfig config = read_agreeing(root_fixture("current_v3.json"));
  EXPECT_EQ(config.config_version, 3u);
  EXPECT_EQ(config.audio_device, "USB Microphone (Blue Yeti)");
  EXPECT_EQ(config.language, "en");
  // Starts from the defaults and changes five members, so the comparison below also proves that
  // the file sets no other hotkey member.
  HotkeyConfig hotkeys;
  hotkeys.unified_hotkey_mode = HotkeyPressMode::LongPressRecord;
  hotkeys.unified_hotkey = HotkeyCombo{{KeySpec::LControl, KeySpec::Space}, false};
  hotkeys.short_press_action = HotkeyPressAction::None;
  hotkeys.long_press_action = HotkeyPressAction::VoiceInput;
  hotkeys.esc_cancel_enabled = false;
  EXPECT_EQ(config.hotkeys, hotkeys);
  // Stops the test before the lines below dereference `ai` and its correction part.
  ASSERT_TRUE(config.ai && config.ai->correction);
  EXPECT_EQ(config.ai->correction->provider, "deepseek");
  EXPECT_EQ(config.ai->personal_preference, "简洁");
  // The `ai` section is present while its provider list is not, so a part left out stays unset
  // instead of becoming an empty list.
  EXPECT_FALSE(config.ai->providers.has_value());
  EXPECT_EQ(config.text_normalization_rules, "嗯+ =>\n(?i)orvane => Orvane");
  // An unset optional never equals false, so this also proves that the key was read. Compare
  // `preserve_clipboard` below, which must stay unset.
  EXPECT_EQ(config.remove_trailing_period, false);
  EXPECT_EQ(config.voice_input_organize_level, "strong");
  EXPECT_EQ(config.enable_logging, false);
  EXPECT_EQ(config.preserve_clipboard, std::nullopt);
  EXPECT_EQ(config.theme, "dark");
  EXPECT_EQ(config.mouse_trigger, (MouseTriggerConfig{std::nullopt, MouseButton::middle, MouseButton::middle}));
  EXPECT_EQ(config.asr->provider, "volcengine");
  EXPECT_EQ(config.asr->volcengine->api_key, "vk-live-0000");
  EXPECT_EQ(config.test_plan, true);
  EXPECT_EQ(config.chat, ChatSettings{true});
  ASSERT_TRUE(config.auth && config.auth->user);
  EXPECT_EQ(config.auth->user->display_name, "小明");
  // Expects a section that is present but has nothing set; a missing section would be an unset
  // optional and would not equal UiState{}.
  EXPECT_EQ(config.ui, UiState{});
  EXPECT_EQ(config.network, (NetworkSettings{"manual", "http://127.0.0.1:7890"}));
  // Nothing from the old flat keys may turn up when the file uses the sections.
  EXPECT_EQ(config.legacy_ai_correction, LegacyAiCorrectionKeys{});
}

// The flat correction keys land in legacy_ai_correction just as they were written, and the reader
// builds no `ai` section from them.
TEST(RootReader, OldFileWithFlatCorrectionKeys) {
  const AppConfig config = read_agreeing(root_fixture("legacy_flat_keys.json"));
  EXPECT_EQ(config.config_version, 1u);
  EXPECT_FALSE(config.ai.has_value());
  EXPECT_EQ(config.hotkeys.windows_recording_key, "CapsLock");
  EXPECT_EQ(config.hotkeys.windows_freemode_key, "RightAlt");
  EXPECT_EQ(config.hotkeys.macos_recording_key, "Fn");
  EXPECT_FALSE(config.hotkeys.recording_hotkey.has_value());  // the migration makes combinations, not the reader
  // The root keeps the two keys it shares with the legacy list.
  EXPECT_EQ(config.text_normalization_enabled, true);
  EXPECT_EQ(config.text_normalization_rules, "嗯 =>");
  EXPECT_EQ(config.theme, "light");

  // Built from scratch and compared as a whole, so a legacy key that is not assigned here has to
  // stay unset.
  LegacyAiCorrectionKeys legacy;
  legacy.enable_ai_correction = true;
  legacy.enable_ai_correction_presshold = false;
  legacy.corrector_provider = "qwen";
  // The surrounding spaces are expected back: the reader does not trim.
  legacy.corrector_qwen_endpoint = " https://dashscope.aliyuncs.com/compatible-mode/v1 ";
  // An empty text is a value of its own and must not turn into an unset one.
  legacy.corrector_qwen_model = "";
  legacy.corrector_qwen_api_key = "sk-qwen-legacy";
  legacy.corrector_openai_model = "gpt-4o-mini";
  legacy.corrector_timeout_secs = 30;
  legacy.corrector_temperature = 1.0;
  // The largest value a u32 holds. One more, 4294967296, is among the refusals further down.
  legacy.corrector_max_output_tokens = 4294967295u;
  legacy.corrector_system_prompt = "Fix punctuation.";
  legacy.ai_chat_use_dictionary = false;
  legacy.enabled_providers = std::map<std::string, bool>{{"openai", false}, {"qwen", true}};
  // Order, the empty entry and the repeated entry are all kept, so the list is neither cleaned nor
  // deduplicated.
  legacy.custom_models_qwen = std::vector<std::string>{"qwen-max", "", "qwen-max"};
  // An empty list stays distinct from an unset one.
  legacy.hidden_preset_models_openai = std::vector<std::string>{};
  legacy.text_normalization_pattern = "um";
  legacy.corrector_api_key = "sk-generic";
  EXPECT_EQ(config.legacy_ai_correction, legacy);
}

// Covers what a person may leave in a file. The reader keeps odd but well-typed texts as they are,
// such as the level `medium` and the network mode ` MANUAL ` with its spaces, and does not check
// them against known names.
TEST(RootReader, HandEditedFile) {
  const AppConfig config = read_agreeing(root_fixture("hand_edited.json"));
  EXPECT_EQ(config.theme, "light");  // the escaped spelling; "Theme" is someone else's key
  EXPECT_EQ(config.audio_device, std::nullopt);
  EXPECT_EQ(config.language, "yue");
  EXPECT_EQ(config.remove_trailing_period, std::nullopt);
  EXPECT_EQ(config.voice_input_organize_level, "medium");
  EXPECT_FALSE(config.ai.has_value());
  EXPECT_FALSE(config.chat.has_value());
  EXPECT_EQ(config.hotkeys.short_press_action, HotkeyPressAction::VoiceAssistant);
  EXPECT_EQ(config.hotkeys.long_press_action, std::nullopt);
  EXPECT_EQ(config.hotkeys.unified_hotkey_mode, HotkeyPressMode::ShortPressRecord);
  EXPECT_EQ(config.hotkeys.unified_hotkey, (HotkeyCombo{{KeySpec::F13}, true}));
  // `F1` appears twice and is expected twice, in its original order; the reader does not turn the
  // key list into a set.
  EXPECT_EQ(config.hotkeys.recording_hotkey, (HotkeyCombo{{KeySpec::F1, KeySpec::LShift, KeySpec::F1}, true}));
  EXPECT_EQ(config.hotkeys.esc_cancel_enabled, std::nullopt);
  // Only the second of the three members is set, so members are optional one by one.
  EXPECT_EQ(config.mouse_trigger, (MouseTriggerConfig{std::nullopt, MouseButton::left, std::nullopt}));
  EXPECT_EQ(config.ui, UiState{true});
  EXPECT_EQ(config.network, (NetworkSettings{" MANUAL ", std::nullopt}));
  EXPECT_EQ(*config.asr, default_asr_config());
}

// One file is valid JSON with bad content, the other is not JSON. The first must fail both ways
// with the same words, the second only as text, because no value exists to read.
TEST(RootReader, MalformedFilesFailAlikeBothWays) {
  BothWays both = read_both(root_fixture("malformed_hotkey_and_legacy.json"));
  ASSERT_FALSE(both.text);
  // The hotkey settings are read before the legacy keys, once the root object is closed.
  EXPECT_EQ(without_position(both.text.error()),
            "unknown variant `voiceinput`, expected one of `VoiceInput`, `VoiceAssistant`, `None`");
  EXPECT_NE(both.text.error().find(" at line "), std::string::npos);
  ASSERT_TRUE(both.value && !*both.value);
  // The value form must carry no position, so it is compared with the text message after the cut.
  EXPECT_EQ(both.value->error(), without_position(both.text.error()));

  both = read_both(root_fixture("malformed_trailing_comma.json"));
  ASSERT_FALSE(both.text);
  EXPECT_EQ(both.text.error(), "trailing comma at line 4 column 1");
  // No value could be built from the broken text, so read_both never reached the value readers.
  EXPECT_FALSE(both.value.has_value());
}

// One row of the table below: a document that both forms must refuse with the same words.
struct Refusal {
  std::string_view name;
  std::string_view document;
  std::string_view message;  // without the text form's position
};

TEST(RootReader, RefusalsAndTheirMessages) {
  // The last two rows pin the order of checks. With `unified_hotkey_mode` and `theme` both wrong,
  // the message is the one for `theme`, although it comes second in the text. With a wrong legacy
  // switch before a wrong `hotkey`, the message quotes the `2` of `hotkey`. Root members are thus
  // checked first, then hotkeys, then legacy keys.
  const Refusal cases[] = {
      {"root is an array", "[]", "invalid type: sequence, expected struct AppConfig"},
      {"root is a string", R"("x")", R"(invalid type: string "x", expected struct AppConfig)"},
      {"root is a number", "5", "invalid type: integer `5`, expected struct AppConfig"},
      {"version with a fraction", R"({"config_version": 3.0})", "invalid type: floating point `3.0`, expected u32"},
      {"version as text", R"({"config_version": "3"})", R"(invalid type: string "3", expected u32)"},
      {"version negative", R"({"config_version": -1})", "invalid value: integer `-1`, expected u32"},
      {"version too big", R"({"config_version": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {"version null", R"({"config_version": null})", "invalid type: null, expected u32"},
      {"injection mode null", R"({"injection_mode": null})", "invalid type: null, expected a string"},
      {"asr null", R"({"asr": null})", "invalid type: null, expected struct AsrConfig"},
      {"asr a number", R"({"asr": 1})", "invalid type: integer `1`, expected struct AsrConfig"},
      {"optional boolean as text", R"({"silent_start": "true"})",
       R"(invalid type: string "true", expected a boolean)"},
      {"optional string as number", R"({"theme": 1})", "invalid type: integer `1`, expected a string"},
      {"hotkey null", R"({"hotkey": null})", "invalid type: null, expected a string"},
      {"combination as text", R"({"unified_hotkey": "Alt+Space"})",
       R"(invalid type: string "Alt+Space", expected struct HotkeyCombo)"},
      {"combination without keys", R"({"freemode_hotkey": {"block_keys": false}})", "missing field `keys`"},
      {"combination block flag null", R"({"freemode_hotkey": {"keys": [], "block_keys": null}})",
       "invalid type: null, expected a boolean"},
      {"combination as empty array", R"({"freemode_hotkey": []})",
       "invalid length 0, expected struct HotkeyCombo with 2 elements"},
      {"key list not a list", R"({"freemode_hotkey": {"keys": "LCtrl"}})",
       R"(invalid type: string "LCtrl", expected a sequence)"},
      {"key name in lower case", R"({"freemode_hotkey": {"keys": ["ralt"]}})",
       "unknown variant `ralt`, expected one of `LCtrl`, `RCtrl`, `LShift`, `RShift`, `LAlt`, `RAlt`, `LWin`, "
       "`RWin`, `CapsLock`, `LCmd`, `RCmd`, `LOption`, `ROption`, `LControl`, `RControl`, `Fn`, `A`, `B`, `C`, "
       "`D`, `E`, `F`, `G`, `H`, `I`, `J`, `K`, `L`, `M`, `N`, `O`, `P`, `Q`, `R`, `S`, `T`, `U`, `V`, `W`, `X`, "
       "`Y`, `Z`, `Num0`, `Num1`, `Num2`, `Num3`, `Num4`, `Num5`, `Num6`, `Num7`, `Num8`, `Num9`, `F1`, `F2`, "
       "`F3`, `F4`, `F5`, `F6`, `F7`, `F8`, `F9`, `F10`, `F11`, `F12`, `F13`, `F14`, `F15`, `F16`, `F17`, `F18`, "
       "`F19`, `F20`, `F21`, `F22`, `F23`, `F24`, `Space`, `Enter`, `Tab`, `Backspace`, `Escape`, `Delete`, "
       "`Insert`, `NumLock`, `ScrollLock`, `PrintScreen`, `Pause`, `UpArrow`, `DownArrow`, `LeftArrow`, "
       "`RightArrow`, `Home`, `End`, `PageUp`, `PageDown`, `Minus`, `Equal`, `LeftBracket`, `RightBracket`, "
       "`Semicolon`, `Quote`, `Comma`, `Period`, `Slash`, `Backslash`, `Backtick`"},
      {"key as a number", R"({"freemode_hotkey": {"keys": [5]}})", "invalid type: integer `5`, expected string or map"},
      {"key null", R"({"freemode_hotkey": {"keys": [null]}})", "invalid type: null, expected string or map"},
      {"key with a value", R"({"freemode_hotkey": {"keys": [{"F1": 1}]}})",
       "invalid type: integer `1`, expected unit"},
      {"key object of two members", R"({"freemode_hotkey": {"keys": [{"F1": null, "F2": null}]}})",
       "invalid value: map, expected map with a single key"},
      {"press mode as number", R"({"unified_hotkey_mode": 1})", "invalid type: integer `1`, expected string or map"},
      {"press mode unknown", R"({"unified_hotkey_mode": "shortpressrecord"})",
       "unknown variant `shortpressrecord`, expected `ShortPressRecord` or `LongPressRecord`"},
      {"press action empty object", R"({"long_press_action": {}})",
       "invalid value: map, expected map with a single key"},
      {"press action unit must be null", R"({"long_press_action": {"None": {}}})",
       "invalid type: map, expected unit"},
      {"escape switch as text", R"({"esc_cancel_enabled": "false"})",
       R"(invalid type: string "false", expected a boolean)"},
      {"legacy switch as number", R"({"enable_ai_correction": 1})", "invalid type: integer `1`, expected a boolean"},
      {"legacy text as number", R"({"corrector_minimax_api_key": 12345})",
       "invalid type: integer `12345`, expected a string"},
      {"legacy seconds negative", R"({"corrector_timeout_secs": -5})", "invalid value: integer `-5`, expected u64"},
      {"legacy seconds with fraction", R"({"corrector_timeout_secs": 30.0})",
       "invalid type: floating point `30.0`, expected u64"},
      {"legacy tokens too many", R"({"corrector_max_output_tokens": 4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"legacy map as list", R"({"enabled_providers": []})", "invalid type: sequence, expected a map"},
      {"legacy map value", R"({"enabled_providers": {"qwen": 1}})", "invalid type: integer `1`, expected a boolean"},
      {"legacy list element", R"({"custom_models_openai": ["a", 3]})", "invalid type: integer `3`, expected a string"},
      {"legacy list null element", R"({"custom_models_openai": [null]})", "invalid type: null, expected a string"},
      {"legacy temperature as text", R"({"corrector_temperature": "0.5"})",
       R"(invalid type: string "0.5", expected f64)"},
      {"root error before hotkey error", R"({"unified_hotkey_mode": 1, "theme": 1})",
       "invalid type: integer `1`, expected a string"},
      {"hotkey error before legacy error", R"({"enable_ai_correction": 1, "hotkey": 2})",
       "invalid type: integer `2`, expected a string"},
  };
  for (const auto& c : cases) {
    // Adds the row's name to each failure, since many rows share one message.
    SCOPED_TRACE(c.name);
    BothWays both = read_both(c.document);
    ASSERT_FALSE(both.text);
    EXPECT_EQ(without_position(both.text.error()), c.message);
    // The documents of this table are single lines, so the line is fixed; the column is left open.
    EXPECT_NE(both.text.error().find(" at line 1 column "), std::string::npos) << both.text.error();
    // Each document here is valid JSON, so a value must exist. Without this check, the
    // dereferences below could hit an empty optional.
    ASSERT_TRUE(both.value.has_value());
    ASSERT_FALSE(*both.value);
    EXPECT_EQ(both.value->error(), c.message);
  }
}

// Key names are not trimmed, shortened or matched without regard to case: `Esc` does not stand for
// `Escape`, nor `0` for `Num0`.
TEST(RootReader, KeyNamesMatchExactly) {
  for (std::string_view text : {"Esc", "lctrl", "LCTRL", " LCtrl", "Ctrl", "0"}) {
    const std::string document = R"({"freemode_hotkey": {"keys": [")" + std::string(text) + R"("]}})";
    BothWays both = read_both(document);
    ASSERT_FALSE(both.text) << text;
    // Comparing only the start of the message is enough here; the full list of names is already
    // checked in the refusal table.
    EXPECT_TRUE(both.text.error().starts_with("unknown variant `" + std::string(text) + "`, expected one of `LCtrl`"))
        << both.text.error();
  }
  // `LControl` and `ROption` stand in the list of accepted names beside `LCtrl` and `RAlt`, and
  // must be read too.
  const AppConfig second_names = read_agreeing(R"({"freemode_hotkey": {"keys": ["LControl", "ROption"]}})");
  // The document leaves out `block_keys`, and the expected combination has true in its place.
  EXPECT_EQ(second_names.hotkeys.freemode_hotkey, (HotkeyCombo{{KeySpec::LControl, KeySpec::ROption}, true}));
}

// Text meets keys in document order and can hold a key twice; a parsed value
// holds each key once, in byte order.
TEST(RootReader, WhereTextAndValueDiffer) {
  // Two problems in one document show the order in use. For `theme` 1 followed by `audio_device`
  // 2, the text form stops at the 1 because it comes first.
  const std::pair<std::string_view, std::string_view> text_cases[] = {
      {R"({"theme": "a", "theme": "b"})", "duplicate field `theme`"},
      {R"({"corrector_qwen_endpoint": null, "corrector_qwen_endpoint": 5})",
       "duplicate field `corrector_qwen_endpoint`"},
      {R"({"hotkey": "a", "hotkey": "b"})", "duplicate field `hotkey`"},
      {"{} x", "trailing characters"},
      {"", "EOF while parsing a value"},
      {R"({"ui": [true, false]})", "trailing characters"},
      {R"({"theme": 1, "audio_device": 2})", "invalid type: integer `1`, expected a string"},
      {"{\"theme\": \"\xff\"}", "invalid unicode code point"},  // raw bytes that are not UTF-8
  };
  for (const auto& [document, message] : text_cases) {
    auto config = parse_app_config(document);
    ASSERT_FALSE(config) << document;
    EXPECT_EQ(without_position(config.error()), message) << document;
    EXPECT_NE(config.error().find(" at line 1 column "), std::string::npos) << config.error();
  }

  // The same two documents as above with the value form's answers. `audio_device` sorts before
  // `theme`, so here the 2 is reported instead of the 1.
  const std::pair<std::string_view, std::string_view> value_cases[] = {
      {R"({"ui": [true, false]})", "invalid length 2, expected fewer elements in array"},
      {R"({"theme": 1, "audio_device": 2})", "invalid type: integer `2`, expected a string"},
  };
  // read_both would not do here, as the test needs only the value form and its own message.
  for (const auto& [document, message] : value_cases) {
    auto value = json::parse(document);
    ASSERT_TRUE(value);
    auto config = read_app_config_value(*value);
    ASSERT_FALSE(config) << document;
    EXPECT_EQ(config.error(), message) << document;
  }
}

// Keys that differ from a known one by case or by a trailing space count as unknown, and their
// values are ignored whatever the type. Blank lines after the object are accepted, unlike the `x`
// in the previous test.
TEST(RootReader, AcceptedOddities) {
  const AppConfig config = read_agreeing(
      R"({"Theme": "dark", "Hotkey": null, "unknown": 1, "corrector_kimi_model ": 5, "enable_ai_correction": null,
          "text_normalization_enabled": false, "voice_input_organize_level": "RAW"})"
      "\n\n");
  EXPECT_EQ(config.theme, std::nullopt);
  EXPECT_EQ(config.hotkeys.hotkey, "Alt+Space");  // a null `hotkey` would have been refused
  EXPECT_EQ(config.text_normalization_enabled, false);
  // A null legacy switch reads as unset, so the legacy part still equals an empty one.
  EXPECT_EQ(config.legacy_ai_correction, LegacyAiCorrectionKeys{});
  EXPECT_EQ(config.voice_input_organize_level, "RAW");

  // Repeating a key is an error only for keys the reader knows; an unknown one may come twice,
  // even with different types.
  const std::string repeated_unknown = R"({"unknown": 1, "unknown": [1, 2]})";
  EXPECT_TRUE(parse_app_config(repeated_unknown));
}

// Skipping an unknown value still means parsing it, so both its syntax and its depth count.
TEST(RootReader, UnknownValuesMustStillBeWellFormedAndWithinTheNestingLimit) {
  auto malformed = parse_app_config(R"({"unknown": [1, ]})");
  ASSERT_FALSE(malformed);
  EXPECT_EQ(without_position(malformed.error()), "trailing comma");

  // Builds that many nested arrays under an unknown key: a depth of 2 gives `{"unknown": [[]]}`.
  auto nested = [](int depth) {
    return R"({"unknown": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  EXPECT_TRUE(parse_app_config(nested(126)));  // 127 levels with the root object
  // One more array gives 127 plus the root object, 128 levels, and that is refused.
  auto too_deep = parse_app_config(nested(127));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(without_position(too_deep.error()), "recursion limit exceeded");
}

}  // namespace
}  // namespace orvane::config
