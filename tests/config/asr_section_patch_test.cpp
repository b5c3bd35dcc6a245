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
  const nlohmann::json patch = {
      {"provider", "soniox"}, {"soniox", {{"api_key", "k"}}}, {"orvane_member", {{"model", "m"}}}};
  AppConfig config;
  orvane::test::patch_speech_section(config, patch);
  AsrConfig expected = default_asr_config();
  expected.provider = "soniox";
  expected.soniox.api_key = "k";
  expected.orvane_member->model = "m";
  EXPECT_EQ(*config.asr, expected);
  EXPECT_EQ(*orvane::test::speech_section(patch), expected);

  orvane::test::patch_speech_section(config, {{"orvane_member", {{"model", nullptr}}}});
  expected.orvane_member->model.reset();
  EXPECT_EQ(*config.asr, expected);
}

TEST(AsrSectionPatch, ARefusedPatchFailsAndLeavesTheSection) {
  AppConfig config;
  EXPECT_NONFATAL_FAILURE(orvane::test::patch_speech_section(config, {{"provider", 1}}), "refused");
  EXPECT_NONFATAL_FAILURE(orvane::test::patch_speech_section(config, nlohmann::json()), "a JSON object");
  EXPECT_EQ(*config.asr, default_asr_config());
}

}  // namespace
}  // namespace orvane::config
