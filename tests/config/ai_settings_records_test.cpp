/*
 * Pins the reading and writing of the four settings records inside the AI section: correction,
 * input assistant, chat model and Codex network. Each test feeds a table of RecordCase rows to
 * check_record_cases for its type; one more test sets a temperature directly, because JSON input
 * cannot express a value that is not finite. The rows fix which unset members are written as null
 * and which are left out, what each array position means, and where number ranges end. Changing a
 * record's member order or its number types shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai_record_cases.h"
#include "config/ai/ai_config_json.h"

namespace orvane::config {
namespace {

using testing_support::check_record_cases;
using testing_support::RecordCase;
using testing_support::text_only;

// Only five of the twelve members are written as null when unset. The other seven, from
// `use_custom_prompt` to `user_prompt`, are left out, so a golden names them only when the case
// sets them.
constexpr std::string_view unset_correction =
    R"({"enabled":null,"enabled_presshold":null,"enabled_toggle":null,"provider":null,"use_function_call":null})";

// Covers the number limits as well as the forms. `max_output_tokens` takes 4294967295, the largest
// 32-bit value, and refuses 4294967296 and -1. `timeout_secs` takes the largest 64-bit value
// unchanged, which a detour through a double would round. Both refuse any number written with a
// fraction or exponent, even a whole one such as 10.0 or 1e1, whereas `temperature` accepts the
// integer 1 and writes it back as 1.0.
TEST(AiCorrectionSettingsRecord, ReadsEveryFormAndWritesBack) {
  // In array form a position counts members in record order, including those left out of the
  // output: seven nulls put 0.3 on the eighth member, `temperature`. Twelve positions are allowed,
  // so thirteen nulls fail although none of them carries a value. A repeated key fails even when
  // its first value was null, so being seen counts, not being set.
  const RecordCase cases[] = {
      {"empty_object", "{}", unset_correction},
      {"empty_array", "[]", unset_correction},
      {"nulls_are_absent", R"({"enabled":null,"temperature":null,"user_prompt":null})", unset_correction},
      {"other_case_key_is_skipped", R"({"Enabled":true,"corrector_provider":"x"})", unset_correction},
      {"array_by_position", "[true,null,false]",
       R"({"enabled":true,"enabled_presshold":null,"enabled_toggle":false,"provider":null,"use_function_call":null})"},
      {"array_with_temperature_only", "[null,null,null,null,null,null,null,0.3,null,null,null,null]",
       R"({"enabled":null,"enabled_presshold":null,"enabled_toggle":null,"provider":null,"use_function_call":null,"temperature":0.3})"},
      {"every_member",
       R"({"enabled":false,"enabled_presshold":true,"enabled_toggle":false,"provider":"","use_function_call":true,
           "use_custom_prompt":false,"timeout_secs":0,"temperature":1,"max_output_tokens":4294967295,
           "system_prompt":" p ","system_prompt_text":"","user_prompt":"u"})",
       R"({"enabled":false,"enabled_presshold":true,"enabled_toggle":false,"provider":"","use_function_call":true,)"
       R"("use_custom_prompt":false,"timeout_secs":0,"temperature":1.0,"max_output_tokens":4294967295,)"
       R"("system_prompt":" p ","system_prompt_text":"","user_prompt":"u"})"},
      {"largest_timeout", R"({"timeout_secs":18446744073709551615})",
       R"({"enabled":null,"enabled_presshold":null,"enabled_toggle":null,"provider":null,"use_function_call":null,"timeout_secs":18446744073709551615})"},
      {"tokens_beyond_u32", R"({"max_output_tokens":4294967296})",
       "error: invalid value: integer `4294967296`, expected u32"},
      {"negative_tokens", R"({"max_output_tokens":-1})", "error: invalid value: integer `-1`, expected u32"},
      {"fractional_tokens", R"({"max_output_tokens":4096.0})",
       "error: invalid type: floating point `4096.0`, expected u32"},
      {"negative_timeout", R"({"timeout_secs":-5})", "error: invalid value: integer `-5`, expected u64"},
      {"integral_fraction_timeout", R"({"timeout_secs":10.0})",
       "error: invalid type: floating point `10.0`, expected u64"},
      {"exponent_timeout", R"({"timeout_secs":1e1})", "error: invalid type: floating point `10.0`, expected u64"},
      {"temperature_as_text", R"({"temperature":"0.1"})", R"(error: invalid type: string "0.1", expected f64)"},
      {"switch_as_text", R"({"enabled":"true"})", R"(error: invalid type: string "true", expected a boolean)"},
      {"switch_as_number", R"({"enabled":1})", "error: invalid type: integer `1`, expected a boolean"},
      // Text is read in document order, a parsed value in key order.
      {"first_bad_member_decides", R"({"temperature":"x","enabled":"y"})",
       R"(error: invalid type: string "x", expected f64)",
       R"(error: invalid type: string "y", expected a boolean)"},
      {"repeated_key_even_after_null", R"({"use_function_call":null,"use_function_call":true})",
       "error: duplicate field `use_function_call`", text_only},
      {"thirteen_elements", "[null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "error: trailing characters", "error: invalid length 13, expected fewer elements in array"},
      {"not_a_record", R"("x")", R"(error: invalid type: string "x", expected struct AiCorrectionSettings)"},
  };
  check_record_cases<AiCorrectionSettings>(cases);
}

// Unset and not finite are written differently: an unset temperature is left out, one that is not
// finite becomes null. Null reads back as unset, so such a value does not survive a round trip.
TEST(AiCorrectionSettingsRecord, TemperatureIsWrittenAsShortestNumberOrNullWhenNotFinite) {
  AiCorrectionSettings settings;
  // 0.1 has no exact binary form; printing it with 17 digits would give 0.10000000000000001 and
  // miss the expected ending.
  settings.temperature = 0.1;
  // The closing brace in the suffix also shows that nothing follows the temperature, since the
  // members after it are unset and left out.
  EXPECT_TRUE(json::write_compact(settings).ends_with(R"("temperature":0.1})"));
  // JSON has no notation for infinity or NaN, so null is what keeps the output parseable.
  settings.temperature = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(json::write_compact(settings).ends_with(R"("temperature":null})"));
  settings.temperature = std::nan("");
  EXPECT_TRUE(json::write_compact(settings).ends_with(R"("temperature":null})"));
}

// Six of the eight members. `reasoning_effort` and `service_tier` are left out when unset and,
// when set, are written between `model` and `use_dictionary`.
constexpr std::string_view unset_assistant =
    R"({"provider":null,"model":null,"use_dictionary":null,"use_memory":null,"agent_mode_enabled":null,"use_screenshot":null})";
// The same two optional texts are left out here, which leaves two of the four members.
constexpr std::string_view unset_chat = R"({"provider":null,"model":null})";

TEST(InputAssistantSettingsRecord, ReadsEveryFormAndWritesBack) {
  // The two texts left out of the output still take up array positions three and four. That is why
  // `use_dictionary`, third in the unset golden, is read from the fifth position, and why eight
  // elements fit but nine do not. Texts are not checked against a list of known values: an empty
  // effort and an upper-case `HIGH` come back unchanged.
  const RecordCase cases[] = {
      {"empty_object", "{}", unset_assistant},
      {"empty_array", "[]", unset_assistant},
      {"leading_strings", R"(["openai","gpt-5"])",
       R"({"provider":"openai","model":"gpt-5","use_dictionary":null,"use_memory":null,"agent_mode_enabled":null,"use_screenshot":null})"},
      {"fifth_position_is_use_dictionary", "[null,null,null,null,true]",
       R"({"provider":null,"model":null,"use_dictionary":true,"use_memory":null,"agent_mode_enabled":null,"use_screenshot":null})"},
      {"texts_kept_as_written", R"({"reasoning_effort":"","service_tier":"HIGH"})",
       R"({"provider":null,"model":null,"reasoning_effort":"","service_tier":"HIGH","use_dictionary":null,"use_memory":null,"agent_mode_enabled":null,"use_screenshot":null})"},
      {"model_as_number", R"({"model":4})", "error: invalid type: integer `4`, expected a string"},
      {"switch_as_text", R"({"use_memory":"false"})", R"(error: invalid type: string "false", expected a boolean)"},
      {"key_order_decides_in_a_value", R"({"use_screenshot":1,"model":2})",
       "error: invalid type: integer `1`, expected a boolean", "error: invalid type: integer `2`, expected a string"},
      {"nine_elements", "[null,null,null,null,null,null,null,null,null]", "error: trailing characters",
       "error: invalid length 9, expected fewer elements in array"},
  };
  check_record_cases<InputAssistantSettings>(cases);
}

TEST(ChatModelSettingsRecord, ReadsEveryFormAndWritesBack) {
  // `[[]]` is taken as a record in array form; its inner list then lands on `provider`, which
  // wants a string, so the message is about the member and not the record. `use_memory` belongs to
  // the assistant record and is skipped here like any unknown key.
  const RecordCase cases[] = {
      {"every_member_null", R"({"provider":null,"model":null,"reasoning_effort":null,"service_tier":null})",
       unset_chat},
      {"leading_strings", R"(["openai","gpt-5"])", R"({"provider":"openai","model":"gpt-5"})"},
      {"assistant_only_key_is_skipped", R"({"provider":"p","use_memory":true})", R"({"provider":"p","model":null})"},
      {"five_elements", "[null,null,null,null,true]", "error: trailing characters",
       "error: invalid length 5, expected fewer elements in array"},
      {"not_a_record", "[[]]", "error: invalid type: sequence, expected a string"},
  };
  check_record_cases<ChatModelSettings>(cases);
}

TEST(CodexNetworkSettingsRecord, ReadsEveryFormAndWritesOnlyPresentMembers) {
  // No member is written when unset, so an empty record is `{}` and not a row of nulls. The mode
  // keeps its blanks and its capital letter, and an empty `no_proxy` counts as present. Three
  // texts fill the record, so the fourth is left over.
  const RecordCase cases[] = {
      {"empty_object", "{}", "{}"},
      {"empty_array", "[]", "{}"},
      {"mode_kept_as_written", R"({"proxy_mode":" Manual ","no_proxy":""})",
       R"({"proxy_mode":" Manual ","no_proxy":""})"},
      {"first_position", R"(["manual"])", R"({"proxy_mode":"manual"})"},
      {"url_as_number", R"({"proxy_url":7897})", "error: invalid type: integer `7897`, expected a string"},
      {"url_as_list", R"({"proxy_url":["x"]})", "error: invalid type: sequence, expected a string"},
      {"four_elements", R"(["a","b","c","d"])", "error: trailing characters",
       "error: invalid length 4, expected fewer elements in array"},
  };
  check_record_cases<CodexNetworkSettings>(cases);
}

}  // namespace
}  // namespace orvane::config
