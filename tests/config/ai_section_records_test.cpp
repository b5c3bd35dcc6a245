/*
 * Pins how the provider table (AiProviders) and the whole AI section (AiConfig) are read and
 * written back, in object form, in array form and for input that has to fail. Each test first
 * builds the goldens and inputs too long for a row, then lists its RecordCase rows and hands them
 * to check_record_cases, whose template argument picks the record under test. Provider goldens
 * come from table_with, so they follow provider_slots rather than spelling out the slots in each
 * row, and the section test nests the same table in its own golden.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ai_record_cases.h"
#include "config/ai/ai_config_json.h"
#include "config/ai/provider_ids.h"

namespace orvane::config {
namespace {

using testing_support::check_record_cases;
using testing_support::RecordCase;
using testing_support::text_only;
using testing_support::unset_provider;

// The compact form of a provider table: the 27 slots in table order, null
// unless `filled` names them, then `custom_providers` when given.
std::string table_with(const std::map<std::string_view, std::string_view>& filled, std::string_view custom = {}) {
  std::string out = "{";
  // Walking provider_slots rather than `filled` gives table order, whatever order the map sorts
  // its keys in. A name in `filled` that is not a slot is not looked up and simply stays out of
  // the golden.
  for (const std::string_view slot : provider_slots) {
    const auto it = filled.find(slot);
    // The value goes in without quotes, so it must already be JSON text. Each slot leaves a comma
    // behind it, which the code after the loop relies on.
    out += "\"" + std::string(slot) + "\":" + std::string(it == filled.end() ? "null" : it->second) + ",";
  }
  if (custom.empty()) {
    // Without a list the comma of the last slot turns into the closing brace: `null,` becomes
    // `null}`.
    out.back() = '}';
  } else {
    // Here that comma stays as the separator. An empty view means no list at all, while `[]` is a
    // list that is present and empty, and is written.
    out += "\"custom_providers\":" + std::string(custom) + "}";
  }
  return out;
}


TEST(AiProvidersRecord, ReadsEveryFormAndWritesAllSlotsInOrder) {
  const std::string empty = table_with({});
  // An empty object makes the slot present, so its four fields are written as null; a slot given
  // as null stays a plain null, as in `empty`.
  const std::string openai_only = table_with({{"openai", unset_provider}});
  // Golden for `[[true,"e"],null]`: the outer array fills slots by position, volcengine being the
  // first, and the inner one fills that record's fields by position, enabled and then endpoint.
  const std::string volcengine_two = table_with(
      {{"volcengine", R"({"enabled":true,"endpoint":"e","api_key":null,"model":null})"}});
  // Member records have just a switch and a model, so the `api_key` in the input is skipped as an
  // unknown key. `[true]` sets the switch and leaves the model null.
  const std::string members = table_with({{"orvane_member", R"({"enabled":false,"model":"m"})"},
                                          {"kestova_member", R"({"enabled":true,"model":null})"}});
  // The input names the list before lm_studio, yet the list is written last: output order does not
  // depend on input order.
  const std::string custom_empty = table_with({{"lm_studio", unset_provider}}, "[]");
  // The 27 slots plus the custom list make 28 positions, so 29 nulls are one too many. Text then
  // fails on the leftover characters, a parsed value on its length.
  std::string twenty_nine = "[";
  for (int i = 0; i < 29; ++i) twenty_nine += i ? ",null" : "null";
  twenty_nine += "]";
  // Nineteen nulls and then a 5, so the number lands on position 20, where the message shows an
  // OrvaneProviderConfig is expected instead of the common provider record.
  std::string twentieth_number = "[";
  for (int i = 0; i < 20; ++i) twentieth_number += i == 19 ? "5" : "null,";
  twentieth_number += "]";
  // Twenty-seven nulls use up the slots, so the object lands on position 28, the custom list, and
  // fails for not being a sequence.
  std::string twenty_eighth_object = "[";
  for (int i = 0; i < 28; ++i) twenty_eighth_object += i == 27 ? "{}" : "null,";
  twenty_eighth_object += "]";

  // Rows keep views, not copies, so every string built above has to be a named local that outlives
  // the check; building one inside a row would leave its view dangling.
  const RecordCase cases[] = {
      {"empty_object", "{}", empty},
      {"empty_array", "[]", empty},
      {"null_slot_is_absent", R"({"openai":null})", empty},
      {"present_slot_without_values", R"({"openai":{}})", openai_only},
      {"unknown_ids_skipped", R"({"Gemini":{},"codex":5,"custom_provider_x":{"id":1}})", empty},
      {"member_slots_are_separate", R"({"kestova_member":[true],"orvane_member":{"enabled":false,"model":"m","api_key":"k"}})",
       members},
      {"empty_custom_list_is_present", R"({"custom_providers":[],"lm_studio":{}})", custom_empty},
      {"array_positions", R"([[true,"e"],null])", volcengine_two},
      {"twenty_nine_positions", twenty_nine, "error: trailing characters",
       "error: invalid length 29, expected fewer elements in array"},
      {"slot_as_text", R"({"deepseek":"x"})", R"(error: invalid type: string "x", expected struct AiProviderConfig)"},
      {"key_slot_as_text", R"({"orvane":"x"})", R"(error: invalid type: string "x", expected struct OrvaneProviderConfig)"},
      {"member_slot_as_switch", R"({"orvane_member":true})",
       "error: invalid type: boolean `true`, expected struct OrvaneMemberProviderConfig"},
      {"custom_list_as_object", R"({"custom_providers":{}})", "error: invalid type: map, expected a sequence"},
      {"custom_entry_without_id", R"({"custom_providers":[{"name":"n"}]})", "error: missing field `id`"},
      {"key_order_decides_in_a_value", R"({"zhipu":1,"claude":2})",
       "error: invalid type: integer `1`, expected struct AiProviderConfig",
       "error: invalid type: integer `2`, expected struct AiProviderConfig"},
      {"inner_error_passes_up", R"({"claude":{"enabled":1}})", "error: invalid type: integer `1`, expected a boolean"},
      {"twentieth_position_as_number", twentieth_number,
       "error: invalid type: integer `5`, expected struct OrvaneProviderConfig"},
      {"twenty_eighth_position_as_object", twenty_eighth_object, "error: invalid type: map, expected a sequence"},
      {"third_position_as_text", R"([null,null,"x"])", R"(error: invalid type: string "x", expected struct AiProviderConfig)"},
      {"repeated_slot_after_null", R"({"openai":null,"openai":{}})", "error: duplicate field `openai`", text_only},
      {"not_a_record", R"("x")", R"(error: invalid type: string "x", expected struct AiProviders)"},
  };
  check_record_cases<AiProviders>(cases);
}

// All eight keys are written even when unset, unlike some members of the nested records, which are
// left out.
constexpr std::string_view unset_section =
    R"({"correction":null,"providers":null,"input_assistant":null,"chat":null,"memory_learning":null,)"
    R"("codex_network":null,"personal_preference":null,"personal_preference_enabled":null})";

// An array may have ten positions though only eight keys are written: the last two are accepted
// with a value of any shape and dropped, and an eleventh fails.
TEST(AiConfigRecord, ReadsEveryFormAndWritesEveryKey) {
  // Golden for `[{},{},{}]`, which fills correction, providers and input_assistant in that order.
  // An empty object makes a section present, so its own unset form appears in place of null.
  // table_with closes its own brace, hence the next piece starts with a comma.
  const std::string three_sections =
      R"({"correction":{"enabled":null,"enabled_presshold":null,"enabled_toggle":null,"provider":null,"use_function_call":null},)"
      R"("providers":)" + table_with({}) +
      R"(,"input_assistant":{"provider":null,"model":null,"use_dictionary":null,"use_memory":null,"agent_mode_enabled":null,"use_screenshot":null},)"
      R"("chat":null,"memory_learning":null,"codex_network":null,"personal_preference":null,"personal_preference_enabled":null})";
  // An unknown key is skipped, but its value must still be well-formed JSON; that row is text only
  // because json::parse could not produce a value from it. An empty preference text and a false
  // switch count as present and are written as such. In `key_order_decides_in_a_value` text fails
  // on `providers`, which comes first in the input, while a parsed value fails on `chat`, which
  // sorts first.
  const RecordCase cases[] = {
      {"empty_object", "{}", unset_section},
      {"empty_array", "[]", unset_section},
      {"nulls_are_absent", R"({"correction":null,"personal_preference":null})", unset_section},
      {"other_case_key_skipped", R"({"Providers":{},"chat ":[]})", unset_section},
      {"malformed_unknown_value_fails", R"({"x":[1,{"y":}],"chat":{}})", "error: expected value", text_only},
      {"present_sections",
       R"({"chat":{},"codex_network":{},"personal_preference":"","personal_preference_enabled":false})",
       R"({"correction":null,"providers":null,"input_assistant":null,"chat":{"provider":null,"model":null},)"
       R"("memory_learning":null,"codex_network":{},"personal_preference":"","personal_preference_enabled":false})"},
      {"last_two_positions", R"([null,null,null,null,null,null,"",true])",
       R"({"correction":null,"providers":null,"input_assistant":null,"chat":null,"memory_learning":null,)"
       R"("codex_network":null,"personal_preference":"","personal_preference_enabled":true})"},
      {"three_positions", "[{},{},{}]", three_sections},
      {"reserved_positions_dropped", R"([null,null,null,null,null,null,null,null,"x",{"y":[]}])", unset_section},
      {"eleven_positions", "[null,null,null,null,null,null,null,null,null,null,null]", "error: trailing characters",
       "error: invalid length 11, expected fewer elements in array"},
      {"preference_as_number", R"({"personal_preference":1})", "error: invalid type: integer `1`, expected a string"},
      {"preference_switch_as_text", R"({"personal_preference_enabled":"true"})",
       R"(error: invalid type: string "true", expected a boolean)"},
      {"codex_network_as_text", R"({"codex_network":"auto"})",
       R"(error: invalid type: string "auto", expected struct CodexNetworkSettings)"},
      {"key_order_decides_in_a_value", R"({"providers":1,"chat":2})",
       "error: invalid type: integer `1`, expected struct AiProviders",
       "error: invalid type: integer `2`, expected struct ChatModelSettings"},
      {"nested_error_fails_the_section", R"({"input_assistant":{"model":3}})",
       "error: invalid type: integer `3`, expected a string"},
      {"repeated_section_even_when_equal", R"({"providers":{},"providers":{}})", "error: duplicate field `providers`",
       text_only},
      {"not_a_record", R"("ai")", R"(error: invalid type: string "ai", expected struct AiConfig)"},
  };
  check_record_cases<AiConfig>(cases);
}

}  // namespace
}  // namespace orvane::config
