/*
 * Pins the JSON reading and writing of the provider records: the general slot, its nested profile,
 * plan and route records, user-defined providers, and the two maker records. Rows pair an input
 * with the JSON written back or the exact error text, and one checker call per record type runs
 * them. The records differ mainly in three ways: which members are required, which are written as
 * null when absent, and how many array positions they accept. Nested records follow the same rules
 * when they are read inside a slot.
 */
#include <gtest/gtest.h>

#include "ai_record_cases.h"
#include "config/ai/provider_records_json.h"

namespace orvane::config {
namespace {

using testing_support::check_record_cases;
using testing_support::RecordCase;
using testing_support::text_only;
using testing_support::unset_provider;

// An absent enabled, endpoint, api_key or model is written as null, while the other absent members
// are left out. Present but empty values are kept, so {} and [] come back as they were and a model
// of two blanks is not treated as missing.
TEST(AiProviderConfigRecord, ReadsEveryFormAndWritesBack) {
  // Repeated keys have two outcomes. A repeated member of the record is an error, but a repeated
  // model inside openrouter_routes replaces the earlier entry, because the routes form a map:
  // "only" followed by "prefer" leaves "prefer". The full case gives its keys in reverse and its
  // profile and plan as arrays, and all of them come back as objects in the fixed order, without
  // the plan member that was null. Eleven positions are accepted and a twelfth is refused, with a
  // different message for text and for a parsed value.
  const RecordCase cases[] = {
      {"empty_object", "{}", unset_provider},
      {"empty_array", "[]", unset_provider},
      {"eleven_nulls", "[null,null,null,null,null,null,null,null,null,null,null]", unset_provider},
      {"nulls_are_absent", R"({"enabled":null,"model":null,"ark_plan":null,"openrouter_routes":null})",
       unset_provider},
      {"unknown_and_other_case_keys_skipped", R"({"reasoning_effort":"low","Model":{"x":[1]}})", unset_provider},
      {"two_positions", R"([true,"https://x"])", R"({"enabled":true,"endpoint":"https://x","api_key":null,"model":null})"},
      {"empty_values_are_present",
       R"({"api_key":"","model":"  ","ark_plan":{},"custom_models":[],"local_codex_profiles":[],"openrouter_routes":{}})",
       R"({"enabled":null,"endpoint":null,"api_key":"","ark_plan":{},"model":"  ","custom_models":[],)"
       R"("local_codex_profiles":[],"openrouter_routes":{}})"},
      {"every_member",
       R"({"openrouter_routes":{"m":{"mode":"only","provider_tag":"t"}},"codex_auth_mode":"managed","service_tier":"fast",
           "api_version":"v","local_codex_profiles":[["p","gpt-5.5","low"]],"custom_models":["a","a"],"model":"m",
           "ark_plan":["coding_plan",null,"k"],"api_key":"sk","endpoint":"e","enabled":false})",
       R"({"enabled":false,"endpoint":"e","api_key":"sk","ark_plan":{"access_method":"coding_plan","coding_plan_api_key":"k"},)"
       R"("model":"m","custom_models":["a","a"],"local_codex_profiles":[{"id":"p","model":"gpt-5.5","reasoning_effort":"low"}],)"
       R"("api_version":"v","service_tier":"fast","codex_auth_mode":"managed","openrouter_routes":{"m":{"mode":"only","provider_tag":"t"}}})"},
      {"later_route_for_a_model_wins", R"({"openrouter_routes":{"m":{"mode":"only"},"m":{"mode":"prefer"}}})",
       R"({"enabled":null,"endpoint":null,"api_key":null,"model":null,"openrouter_routes":{"m":{"mode":"prefer"}}})"},
      {"twelve_nulls", "[null,null,null,null,null,null,null,null,null,null,null,null]", "error: trailing characters",
       "error: invalid length 12, expected fewer elements in array"},
      {"switch_as_text", R"({"enabled":"true"})", R"(error: invalid type: string "true", expected a boolean)"},
      {"model_as_number", R"({"model":5})", "error: invalid type: integer `5`, expected a string"},
      {"models_as_text", R"({"custom_models":"a"})", R"(error: invalid type: string "a", expected a sequence)"},
      {"null_model_entry", R"({"custom_models":["a",null]})", "error: invalid type: null, expected a string"},
      {"routes_as_list", R"({"openrouter_routes":[]})", "error: invalid type: sequence, expected a map"},
      {"null_route", R"({"openrouter_routes":{"m":null}})",
       "error: invalid type: null, expected struct OpenRouterRoutePreference"},
      {"plan_as_text", R"({"ark_plan":"coding_plan"})",
       R"(error: invalid type: string "coding_plan", expected struct ArkPlanAccessConfig)"},
      {"null_profile", R"({"local_codex_profiles":[null]})",
       "error: invalid type: null, expected struct LocalCodexSavedProfile"},
      {"profile_without_effort", R"({"local_codex_profiles":[{"id":"p","model":"m"}]})",
       "error: missing field `reasoning_effort`"},
      {"repeated_key", R"({"codex_auth_mode":null,"codex_auth_mode":"system"})",
       "error: duplicate field `codex_auth_mode`", text_only},
      {"not_a_record", "7", "error: invalid type: integer `7`, expected struct AiProviderConfig"},
  };
  check_record_cases<AiProviderConfig>(cases);
}

// Three members are required and the service tier is optional. They are checked in the order id,
// model, effort, which decides the error that an empty object gets.
TEST(LocalCodexSavedProfileRecord, RequiresIdModelAndEffortInOrder) {
  // An empty effort is accepted because only presence and type are checked, whereas null is a type
  // error. Keys are compared with their case, so "Reasoning_effort" is skipped as unknown and the
  // real member is reported missing. An array needs three elements, yet the length error quotes
  // four, the full size including the optional tier.
  const RecordCase cases[] = {
      {"three_members", R"({"reasoning_effort":"","model":"m","id":"p","service_tier":null})",
       R"({"id":"p","model":"m","reasoning_effort":""})"},
      {"with_tier", R"(["p","m","high","priority"])",
       R"({"id":"p","model":"m","reasoning_effort":"high","service_tier":"priority"})"},
      {"empty_object", "{}", "error: missing field `id`"},
      {"without_effort", R"({"id":"p","model":"m","Reasoning_effort":"low"})", "error: missing field `reasoning_effort`"},
      {"null_effort", R"({"id":"p","model":"m","reasoning_effort":null})",
       "error: invalid type: null, expected a string"},
      {"no_position", "[]", "error: invalid length 0, expected struct LocalCodexSavedProfile with 4 elements"},
      {"only_id", R"(["p"])", "error: invalid length 1, expected struct LocalCodexSavedProfile with 4 elements"},
      {"two_positions", R"(["p","m"])", "error: invalid length 2, expected struct LocalCodexSavedProfile with 4 elements"},
      {"five_positions", R"(["p","m","e","t","x"])", "error: trailing characters",
       "error: invalid length 5, expected fewer elements in array"},
  };
  check_record_cases<LocalCodexSavedProfile>(cases);
}

// Both records have optional members only, so {} and [] are valid and are written back as {}.
TEST(ArkPlanAndRouteRecords, WriteOnlyPresentMembers) {
  // Texts are not normalised on reading: "Agent_Plan" keeps its capitals. The key
  // "Coding_plan_api_key" differs in case from the real one, so it is skipped and does not reach
  // the output. Three positions exist and a fourth is an error.
  const RecordCase plan_cases[] = {
      {"empty_object", "{}", "{}"},
      {"empty_array", "[]", "{}"},
      {"kept_as_written", R"({"access_method":"Agent_Plan","agent_plan_api_key":null,"Coding_plan_api_key":"x"})",
       R"({"access_method":"Agent_Plan"})"},
      {"one_position", R"(["agent_plan"])", R"({"access_method":"agent_plan"})"},
      {"key_as_number", R"({"coding_plan_api_key":1})", "error: invalid type: integer `1`, expected a string"},
      {"four_positions", R"(["a","b","c","d"])", "error: trailing characters",
       "error: invalid length 4, expected fewer elements in array"},
  };
  check_record_cases<ArkPlanAccessConfig>(plan_cases);
  // " Only " keeps its blanks and capital here. A single array element sets the mode, and a third
  // element is one too many.
  const RecordCase route_cases[] = {
      {"empty_object", "{}", "{}"},
      {"empty_array", "[]", "{}"},
      {"mode_only", R"([" Only "])", R"({"mode":" Only "})"},
      {"both", R"({"provider_tag":"t","mode":null})", R"({"provider_tag":"t"})"},
      {"mode_as_number", R"({"mode":1})", "error: invalid type: integer `1`, expected a string"},
      {"three_positions", R"(["a","b","c"])", "error: trailing characters",
       "error: invalid length 3, expected fewer elements in array"},
  };
  check_record_cases<OpenRouterRoutePreference>(route_cases);
}

// Absence and null are treated differently for the name and the models. Leaving them out gives ""
// and [], but an explicit null is a type error, because these members are not optional. For
// enabled, endpoint, api_key and model a null simply means absent, and they are written as null.
TEST(CustomProviderRecord, RequiresIdAndDefaultsNameAndModels) {
  // The id alone is enough in both forms, so ["x"] is a complete record and [] fails on its
  // length. The eighth position is reasoning_effort, which is left out on writing when absent,
  // unlike the four members written as null. Endpoint and effort keep their blanks, repeated
  // models stay repeated, and the key "Endpoint" is not taken for endpoint.
  const RecordCase cases[] = {
      {"id_only", R"({"id":"custom_provider_a"})",
       R"({"id":"custom_provider_a","name":"","enabled":null,"endpoint":null,"api_key":null,"model":null,"models":[]})"},
      {"id_only_array", R"(["x"])",
       R"({"id":"x","name":"","enabled":null,"endpoint":null,"api_key":null,"model":null,"models":[]})"},
      {"optional_nulls", R"({"id":"x","enabled":null,"endpoint":null,"reasoning_effort":null,"Endpoint":"e"})",
       R"({"id":"x","name":"","enabled":null,"endpoint":null,"api_key":null,"model":null,"models":[]})"},
      {"every_member", R"(["x","N",false,"  ","k","m",["m","m"]," low "])",
       R"({"id":"x","name":"N","enabled":false,"endpoint":"  ","api_key":"k","model":"m","models":["m","m"],"reasoning_effort":" low "})"},
      {"empty_object", "{}", "error: missing field `id`"},
      {"no_position", "[]", "error: invalid length 0, expected struct CustomProvider with 8 elements"},
      {"null_name", R"({"id":"x","name":null})", "error: invalid type: null, expected a string"},
      {"null_models", R"({"id":"x","models":null})", "error: invalid type: null, expected a sequence"},
      {"number_in_models", R"({"id":"x","models":["a",1]})", "error: invalid type: integer `1`, expected a string"},
      {"switch_as_text", R"({"id":"x","enabled":"true"})", R"(error: invalid type: string "true", expected a boolean)"},
      {"nine_positions", R"(["x","n",null,null,null,null,[],null,null])", "error: trailing characters",
       "error: invalid length 9, expected fewer elements in array"},
      {"not_a_record", "null", "error: invalid type: null, expected struct CustomProvider"},
  };
  check_record_cases<CustomProvider>(cases);
}

// Both keys are written even when absent, so the output of these records has the same shape for
// each valid input.
TEST(MakerProviderRecords, ReadBothFormsAndWriteBothKeys) {
  // Four positions are accepted although two are kept. The third and fourth may hold any kind of
  // value, such as {"x":1} and [2], and are read past, so longer arrays still load; a fifth fails.
  // A "model" key is unknown to this record and is skipped.
  const RecordCase key_cases[] = {
      {"empty_object", "{}", R"({"enabled":null,"api_key":null})"},
      {"empty_array", "[]", R"({"enabled":null,"api_key":null})"},
      {"first_position", "[false]", R"({"enabled":false,"api_key":null})"},
      {"reserved_positions_dropped", R"([true,"k",{"x":1},[2]])", R"({"enabled":true,"api_key":"k"})"},
      {"five_positions", "[null,null,null,null,null]", "error: trailing characters",
       "error: invalid length 5, expected fewer elements in array"},
      {"model_key_skipped", R"({"model":"m","api_key":""})", R"({"enabled":null,"api_key":""})"},
      {"switch_as_number", R"({"enabled":1})", "error: invalid type: integer `1`, expected a boolean"},
  };
  check_record_cases<OrvaneProviderConfig>(key_cases);
  // This record has no reserved positions, so the third element is already an error. It holds a
  // model in place of a key, and an "api_key" in the input is dropped.
  const RecordCase member_cases[] = {
      {"empty_object", "{}", R"({"enabled":null,"model":null})"},
      {"both", R"({"enabled":false,"model":"","api_key":"skipped"})", R"({"enabled":false,"model":""})"},
      {"first_position", "[false]", R"({"enabled":false,"model":null})"},
      {"three_positions", "[null,null,null]", "error: trailing characters",
       "error: invalid length 3, expected fewer elements in array"},
      {"switch_as_text", R"({"enabled":"true"})", R"(error: invalid type: string "true", expected a boolean)"},
  };
  check_record_cases<OrvaneMemberProviderConfig>(member_cases);
}

}  // namespace
}  // namespace orvane::config
