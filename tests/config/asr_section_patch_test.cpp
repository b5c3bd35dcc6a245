// The tests' speech section helper: a patch changes exactly the keys it names,
// as the same keys in config.json would, and a patch the reader refuses fails
// the test that gave it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "config/app_config.h"
#include "config/asr/asr_config.h"
#include "config/asr/services/member_asr_config.h"
#include "support/speech_section.h"

namespace orvane::config {
namespace {

TEST(AsrSectionPatch, ChangesOnlyTheNamedKeysAndNullRemovesOne) {
  AppConfig config;
  test::patch_speech_section(config, {{"provider", "soniox"},
                                      {"soniox", {{"api_key", "k"}}},
                                      {"orvane_member", {{"model", "m"}}}});
  AsrConfig expected = default_asr_config();
  expected.provider = "soniox";
  expected.soniox.api_key = "k";
  expected.orvane_member->model = "m";
  EXPECT_EQ(*config.asr, expected);
  EXPECT_EQ(*test::speech_section({{"provider", "soniox"},
                                   {"soniox", {{"api_key", "k"}}},
                                   {"orvane_member", {{"model", "m"}}}}),
            expected);

  test::patch_speech_section(config, {{"orvane_member", {{"model", nullptr}}}});
  expected.orvane_member->model.reset();
  EXPECT_EQ(*config.asr, expected);
}

TEST(AsrSectionPatch, ARefusedPatchFailsAndLeavesTheSection) {
  AppConfig config;
  EXPECT_NONFATAL_FAILURE(test::patch_speech_section(config, {{"provider", 1}}), "refused");
  EXPECT_NONFATAL_FAILURE(test::patch_speech_section(config, nlohmann::json()), "a JSON object");
  EXPECT_EQ(*config.asr, default_asr_config());
}

}  // namespace
}  // namespace orvane::config
