#include <gtest/gtest.h>

#include "config/app_config_reader.h"
#include "config/legacy/legacy_ai_correction_keys_json.h"
#include "json/read_write.h"
#include "root_fixture.h"

namespace orvane::config {
namespace {

// The fixture sets every one of the 67 legacy keys to a value of its kind, and
// the two keys the root shares with the legacy list.
TEST(LegacyCorrectionKeys, EveryKeyIsReadIntoItsOwnField) {
  const std::string document = test::root_fixture("legacy_all_keys.json");
  auto config = parse_app_config(document);
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->text_normalization_enabled, true);
  EXPECT_EQ(config->text_normalization_rules, "a => b");
  EXPECT_EQ(config->legacy_ai_correction.corrector_timeout_secs, 18446744073709551615u);
  EXPECT_EQ(config->legacy_ai_correction.corrector_temperature, -0.25);

  json::Value expected = json::parse(document).value_or(nullptr);
  expected.erase("config_version");
  expected["text_normalization_enabled"] = nullptr;  // taken by the root
  expected["text_normalization_rules"] = nullptr;
  const json::Value read = json::write_value(config->legacy_ai_correction);
  EXPECT_EQ(read.size(), 69u);
  EXPECT_EQ(read, expected);

  auto from_value = read_app_config_value(json::parse(document).value_or(nullptr));
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(from_value->legacy_ai_correction, config->legacy_ai_correction);
}

TEST(LegacyCorrectionKeys, DefaultsOfAFreshConfiguration) {
  const LegacyAiCorrectionKeys keys = default_legacy_ai_correction_settings();
  EXPECT_EQ(keys.enable_ai_correction, true);
  EXPECT_EQ(keys.corrector_provider, "volcengine");
  EXPECT_EQ(keys.corrector_ollama_endpoint, "http://localhost:11434");
  EXPECT_EQ(keys.corrector_ollama_model, "llama3.2");
  EXPECT_EQ(keys.corrector_timeout_secs, 15u);
  EXPECT_EQ(keys.corrector_temperature, 0.1);
  EXPECT_EQ(keys.corrector_max_output_tokens, 4096u);
  EXPECT_EQ(keys.corrector_use_function_call, false);
  EXPECT_EQ(keys.ai_chat_use_dictionary, true);
  EXPECT_EQ(keys.text_normalization_enabled, false);
  EXPECT_FALSE(keys.corrector_user_prompt || keys.corrector_ollama_use_tools || keys.enable_ai_correction_toggle ||
               keys.corrector_api_key || keys.custom_models_qwen || keys.enabled_providers);
}

}  // namespace
}  // namespace orvane::config
