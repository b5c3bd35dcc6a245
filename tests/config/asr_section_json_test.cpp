/*
 * Pins how the speech recognition section is read from JSON and written back. A table of ReadCase
 * rows covers single inputs and their error messages, and two further tests compare whole sections
 * with fixture files. Expected sections start from default_asr_config, because a missing key takes
 * its default while an explicit null may mean something else. That difference runs through the
 * file: it decides the expected values in the table and the extra step at the end of the last
 * round trip.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/asr/asr_config_json.h"
#include "config/asr/services/custom_asr_provider_config.h"
#include "config/asr/services/member_asr_config.h"
#include "config/asr/services/openai_realtime_asr_config.h"
#include "config/asr/services/volcengine_asr_config.h"
#include "record_read_check.h"
#include "support/files.h"

namespace orvane::config {
namespace {

using testing::check_reads;
using testing::ReadCase;

// Each call starts from a fresh default section, so an expected value states only what the input
// changes. The parameter is a plain function pointer, which means the lambdas passed in cannot
// capture anything.
AsrConfig defaults_with(void (*change)(AsrConfig&)) {
  AsrConfig config = default_asr_config();
  change(config);
  return config;
}

TEST(AsrSectionJson, SectionReads) {
  // std::nullopt marks a read that has to fail. Null is accepted for the two switches and
  // `parakeet_model`, but is an error for the provider, a service record or the custom list. An
  // array has fourteen positions: the provider, two switches, nine services, the custom list and
  // `parakeet_model`. The fifteenth is reported as a wrong length from a parsed value and as
  // trailing characters from text.
  const ReadCase<AsrConfig> cases[] = {
      {"empty object is the default section", "{}", default_asr_config()},
      {"empty array is the default section", "[]", default_asr_config()},
      {"null switch is unset, not its default", R"({"local_enabled":null,"local_parakeet_enabled":null})",
       defaults_with([](AsrConfig& c) {
         // The default is true, so without the reset this row would expect the result of a missing
         // key.
         c.local_enabled.reset();
         c.local_parakeet_enabled.reset();
       })},
      {"provider kept as written", R"({"provider":"Local","parakeet_model":null,"local_parakeet_enabled":true})",
       defaults_with([](AsrConfig& c) {
         c.provider = "Local";
         c.local_parakeet_enabled = true;
       })},
      {"empty service object is not the default record", R"({"soniox":{},"kestova_member":{}})",
       defaults_with([](AsrConfig& c) {
         // Replaces the whole default record, which drops its explicit `enabled` of false and its
         // endpoint. `kestova_member` needs no line, since its default already is an empty record.
         c.soniox = SonioxAsrConfig{};
         // The model is the one member that an empty object still gets from the defaults.
         c.soniox.model = "stt-rt-v5";
       })},
      {"misspelt key skipped", R"({"Provider":"volcengine"})", default_asr_config()},
      {"array by position", R"(["volcengine",null,true])", defaults_with([](AsrConfig& c) {
         // Positions beyond the third are missing from the input and keep their defaults; the null
         // in second place does not.
         c.provider = "volcengine";
         c.local_enabled.reset();
         c.local_parakeet_enabled = true;
       })},
      {"array of fifteen", R"(["local",true,false,{},{},{},{},{},{},{},{},{},[],null,1])", std::nullopt,
       "invalid length 15, expected fewer elements in array", "trailing characters"},
      {"provider null", R"({"provider":null})", std::nullopt, "invalid type: null, expected a string"},
      {"provider number", R"({"provider":3})", std::nullopt, "invalid type: integer `3`, expected a string"},
      {"switch as text", R"({"local_enabled":"true"})", std::nullopt,
       "invalid type: string \"true\", expected a boolean"},
      {"service record null", R"({"aliyun":null})", std::nullopt,
       "invalid type: null, expected struct AliyunAsrConfig"},
      {"member record number", R"({"kestova_member":1})", std::nullopt,
       "invalid type: integer `1`, expected struct OrvaneMemberAsrConfig"},
      {"custom list null", R"({"custom_providers":null})", std::nullopt,
       "invalid type: null, expected a sequence"},
      {"custom entry not a record", R"({"custom_providers":[{"id":"a","name":"A"},"b"]})", std::nullopt,
       "invalid type: string \"b\", expected struct CustomAsrProviderConfig"},
      {"custom entry without name", R"({"custom_providers":[{"id":"a"}]})", std::nullopt, "missing field `name`"},
      {"bad field inside a service fails the section", R"({"mimo":{"model":null}})", std::nullopt,
       "invalid type: null, expected a string"},
      {"section not a record", "true", std::nullopt, "invalid type: boolean `true`, expected struct AsrConfig"},
      {"section null", "null", std::nullopt, "invalid type: null, expected struct AsrConfig"},
      {"repeated provider", R"({"provider":"local","provider":"mimo"})", std::nullopt, "",
       "duplicate field `provider`", true},
  };
  check_reads(cases);
}

TEST(AsrSectionJson, DefaultSectionWritesTheGolden) {
  const AsrConfig config = default_asr_config();
  EXPECT_EQ(json::write_pretty(config), test::read_fixture("config/asr/default_asr_section.json"));
  // Compares parsed trees, so unlike the line above it does not depend on layout.
  EXPECT_EQ(json::write_value(config), *json::parse(test::read_fixture("config/asr/default_asr_section.json")));
  // Full equality works here because both switches are set; the next test shows what happens to an
  // unset one.
  EXPECT_EQ(json::read_text<AsrConfig>(json::write_compact(config)), config);
}

// A hand-edited section: every service in object or array form, blanks and
// empty texts, unknown keys, a missing service and two custom entries.
TEST(AsrSectionJson, HandEditedSectionReadsAlikeAndWritesTheGolden) {
  const std::string text = test::read_fixture("config/asr/hand_edited_asr_section.json");
  const Result<AsrConfig> from_text = json::read_text<AsrConfig>(text);
  ASSERT_TRUE(from_text.has_value()) << from_text.error();
  const Result<AsrConfig> from_value = json::read_value<AsrConfig>(*json::parse(text));
  ASSERT_TRUE(from_value.has_value()) << from_value.error();
  EXPECT_EQ(*from_text, *from_value);

  const AsrConfig& config = *from_text;
  // A missing key would have given true, so unset here comes from a null in the fixture.
  EXPECT_FALSE(config.local_enabled.has_value());
  // Blanks are neither trimmed nor taken for a missing key.
  EXPECT_EQ(config.aliyun.api_key, "   ");
  EXPECT_EQ(config.volcengine->auth_mode, " legacy ");
  // An empty model stays empty; the default is used only when the key is missing.
  EXPECT_EQ(config.orvane_member->model, "");
  // A service left out altogether gets its full default record, unlike one given as `{}`.
  EXPECT_EQ(config.openai_realtime, default_openai_realtime_asr_config());
  // Has to stop the test on a mismatch, because the next line indexes the second entry.
  ASSERT_EQ(config.custom_providers.size(), 2u);
  EXPECT_EQ(config.custom_providers[1].enabled, false);

  const std::string written = json::write_pretty(config);
  EXPECT_EQ(written, test::read_fixture("config/asr/hand_edited_asr_section.written.json"));

  // Written back, the unset switch is left out and so reads as its default.
  Result<AsrConfig> again = json::read_text<AsrConfig>(written);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(again->local_enabled, true);
  // Undoes the one expected difference, so that the comparison below covers every other member.
  again->local_enabled.reset();
  EXPECT_EQ(*again, config);
  // With the switch unset again, writing leaves it out again and gives the same bytes.
  EXPECT_EQ(json::write_pretty(*again), written);
}

}  // namespace
}  // namespace orvane::config
