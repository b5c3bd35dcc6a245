/*
 * Pins the JSON form of the memory learning settings and of a custom app entry, including the
 * exact error texts. Each row gives a case name, an input and the JSON written back or the error
 * expected, and the shared checker runs the rows for the record type named in its template
 * argument. Both records can be read from an object by key or from an array by position, and are
 * written as objects with a fixed key order.
 */
#include <gtest/gtest.h>

#include "ai_record_cases.h"
#include "config/ai/ai_config_json.h"

namespace orvane::config {
namespace {

using testing_support::check_record_cases;
using testing_support::RecordCase;
using testing_support::text_only;

// Two members are written as null when absent, while the other members are left out. Cases that
// end up with nothing set share this text.
constexpr std::string_view unset_settings = R"({"total_recall_enabled":null,"capture_scope":null})";

// Absent, false and empty are three different states: null reads as absent and disappears on
// writing, whereas false and [] survive. Texts and lists are kept as given, so "All_Apps " keeps
// its blank and case, and a repeated "wechat" stays repeated.
TEST(MemoryLearningSettingsRecord, ReadsEveryFormAndWritesBack) {
  // A fourth entry gives the outcome of reading from an already parsed value where it differs from
  // reading text. With both members of the wrong type, text fails on total_recall_enabled because
  // it comes first, but the value fails on capture_scope, which sorts first. A repeated key is
  // limited to text, since a parsed object holds a key once. In array form, positions six to nine
  // accept anything and are dropped, so the tenth element sets recall_homepage_visible, and an
  // eleventh is an error.
  const RecordCase cases[] = {
      {"empty_object", "{}", unset_settings},
      {"empty_array", "[]", unset_settings},
      {"nulls_are_absent", R"({"total_recall_enabled":null,"enabled_apps":null,"custom_apps":null})",
       unset_settings},
      {"unknown_key_skipped", R"({"theme":[1,{"a":null}]})", unset_settings},
      {"false_differs_from_absent", R"({"total_recall_enabled":false,"recall_homepage_visible":false})",
       R"({"total_recall_enabled":false,"capture_scope":null,"recall_homepage_visible":false})"},
      {"texts_and_lists_kept", R"({"capture_scope":"All_Apps ","enabled_apps":["wechat","wechat","custom:x"],"custom_apps":[]})",
       R"({"total_recall_enabled":null,"capture_scope":"All_Apps ","enabled_apps":["wechat","wechat","custom:x"],"custom_apps":[]})"},
      {"empty_lists_are_present", R"({"capture_scope":"","enabled_apps":[],"custom_apps":[]})",
       R"({"total_recall_enabled":null,"capture_scope":"","enabled_apps":[],"custom_apps":[]})"},
      {"first_position", "[true]", R"({"total_recall_enabled":true,"capture_scope":null})"},
      {"five_positions", R"([true,false,"all_apps",["wecom"],[]])",
       R"({"total_recall_enabled":true,"total_recall_confirmed":false,"capture_scope":"all_apps","enabled_apps":["wecom"],"custom_apps":[]})"},
      {"tenth_position_past_the_reserved_ones", R"([null,null,null,null,null,1,"x",[2],{},false])",
       R"({"total_recall_enabled":null,"capture_scope":null,"recall_homepage_visible":false})"},
      {"eleven_elements", "[null,null,null,null,null,null,null,null,null,null,null]", "error: trailing characters",
       "error: invalid length 11, expected fewer elements in array"},
      {"switch_as_text", R"({"total_recall_enabled":"true"})",
       R"(error: invalid type: string "true", expected a boolean)"},
      {"null_app_id", R"({"enabled_apps":["wechat",null]})", "error: invalid type: null, expected a string"},
      {"single_text_for_list", R"({"enabled_apps":"wechat"})",
       R"(error: invalid type: string "wechat", expected a sequence)"},
      {"custom_apps_as_object", R"({"custom_apps":{}})", "error: invalid type: map, expected a sequence"},
      {"key_order_decides_in_a_value", R"({"total_recall_enabled":1,"capture_scope":2})",
       "error: invalid type: integer `1`, expected a boolean", "error: invalid type: integer `2`, expected a string"},
      {"repeated_key", R"({"capture_scope":"a","capture_scope":"a"})", "error: duplicate field `capture_scope`",
       text_only},
      {"not_a_record", R"("wechat")", R"(error: invalid type: string "wechat", expected struct MemoryLearningSettings)"},
      // The list reads each entry in the form its kind selects and stops at the first bad one.
      {"custom_apps_mixed_forms", R"({"custom_apps":[{"id":"a","label":"A","bundle_id":null},["b","B",null,"com.b"]]})",
       R"({"total_recall_enabled":null,"capture_scope":null,"custom_apps":[{"id":"a","label":"A"},{"id":"b","label":"B","bundle_id":"com.b"}]})"},
      {"custom_apps_bad_entry", R"({"custom_apps":[{"id":"a","label":"A"},5]})",
       "error: invalid type: integer `5`, expected struct MemoryLearningCustomApp"},
  };
  check_record_cases<MemoryLearningSettings>(cases);
}

// The id is checked before the label, so an empty object complains about the id although both are
// missing. An empty text satisfies the requirement, but null does not.
TEST(MemoryLearningCustomAppRecord, RequiresIdThenLabel) {
  // The full case lists its keys in reverse to show that the written order does not follow the
  // input. As an array, the record needs at least its first two elements and takes at most ten:
  // ["x","L"] is complete, ["x"] fails on its length, and the message quotes the full ten rather
  // than the minimum of two. An unknown key such as icon_data_url is skipped and lost on writing.
  const RecordCase cases[] = {
      {"id_and_label_only", R"({"id":"","label":"","icon_data_url":"data:x"})", R"({"id":"","label":""})"},
      {"every_member",
       R"({"install_location":"i","package_full_name":"f","package_family_name":"p","app_user_model_id":"u",
           "executable_basename":"b","executable_path":"e","bundle_id":"c","app_name":"n","label":"L","id":"x"})",
       R"({"id":"x","label":"L","app_name":"n","bundle_id":"c","executable_path":"e","executable_basename":"b",)"
       R"("app_user_model_id":"u","package_family_name":"p","package_full_name":"f","install_location":"i"})"},
      {"empty_object", "{}", "error: missing field `id`"},
      {"label_without_id", R"({"label":"L"})", "error: missing field `id`"},
      {"id_without_label", R"({"id":"x"})", "error: missing field `label`"},
      {"null_label", R"({"id":"x","label":null})", "error: invalid type: null, expected a string"},
      {"null_id", R"({"id":null,"label":"L"})", "error: invalid type: null, expected a string"},
      {"number_bundle", R"({"id":"x","label":"L","bundle_id":3})", "error: invalid type: integer `3`, expected a string"},
      {"two_positions", R"(["x","L"])", R"({"id":"x","label":"L"})"},
      {"one_position", R"(["x"])", "error: invalid length 1, expected struct MemoryLearningCustomApp with 10 elements"},
      {"no_position", "[]", "error: invalid length 0, expected struct MemoryLearningCustomApp with 10 elements"},
      {"eleven_positions", R"(["1","2","3","4","5","6","7","8","9","10","11"])", "error: trailing characters",
       "error: invalid length 11, expected fewer elements in array"},
  };
  check_record_cases<MemoryLearningCustomApp>(cases);
}

}  // namespace
}  // namespace orvane::config
