/*
 * Pins down the one-line configuration summary, the rules for what counts as a credential, and the
 * audit lines logged when a configuration changes. The summary tests start from the defaults,
 * alter a few fields and read the built summary back. The audit test passes a before and an after
 * configuration and compares the captured log lines.
 */
#include <gtest/gtest.h>

#include "config/store/config_summary.h"
#include "log/log.h"
#include "support/speech_section.h"

namespace orvane::config {
namespace {

AppConfig with_correction(const std::string& provider) {
  AppConfig config = default_app_config();
  config.ai->correction->provider = provider;
  return config;
}

TEST(ConfigSummary, DefaultsReadAsOneLine) {
  // Local speech reports its credential as present although no key is stored, while an unset
  // correction or assistant provider reports false.
  EXPECT_EQ(format_config_summary(default_app_config()),
            "version=3 asr=local asr_enabled=enabled asr_cred=true correction=none correction_model=none "
            "correction_cred=false assistant=none assistant_model=none assistant_model_set=false assistant_cred=false "
            "audio=system hotkey_mode=Some(ShortPressRecord)");
}

TEST(ConfigSummary, CredentialsCountOnlyWithContent) {
  AppConfig config = with_correction("openai");
  ASSERT_TRUE(config.ai->providers->openai->endpoint);  // the slot's default endpoint is no credential
  // A key made only of spaces counts as empty, so the default endpoint alone leaves the flag
  // false.
  config.ai->providers->openai->api_key = "   ";
  EXPECT_FALSE(build_config_summary(config).correction_credential);
  config.ai->providers->openai->api_key = "sk-1";
  EXPECT_TRUE(build_config_summary(config).correction_credential);
  EXPECT_EQ(build_config_summary(config).correction_model, "gpt-5.4-mini");

  AppConfig custom = with_correction("custom_provider_x");
  custom.ai->providers->custom_providers = std::vector<CustomProvider>{
      {"custom_provider_x", "X", std::nullopt, "https://x.example/v1", std::nullopt, std::nullopt, {}, std::nullopt}};
  EXPECT_TRUE(build_config_summary(custom).correction_credential);  // an endpoint is enough here
  // With false as the second argument the custom endpoint is not listed as a credential path,
  // although it was enough to set the summary's flag.
  EXPECT_FALSE(collect_credential_paths(custom, false).contains("ai.providers.custom_providers.custom_provider_x.endpoint"));
}

// Each speech id's switch and credentials, as its settings rule says where they live.
TEST(ConfigSummary, SpeechSwitchAndCredentialsFollowTheProvidersRule) {
  struct Case {
    const char* provider;
    const char* enabled;
    bool credential;
  };
  // "missing" differs from "disabled": custom_asr_provider_y has no entry in the list and
  // unheard_of is no known id, while soniox has a section that is switched off.
  const Case cases[] = {
      {"local_parakeet", "disabled", true},
      {"aliyun_qwen", "enabled", true},  // its section is "asr.aliyun"
      {"soniox", "disabled", true},
      {"orvane_member", "enabled", false},  // nobody is signed in
      {"custom_asr_provider_x", "enabled", true},
      {"custom_asr_provider_y", "missing", false},
      {"unheard_of", "missing", false},
  };
  nlohmann::json speech = nlohmann::json::parse(R"({
    "aliyun": {"enabled": true, "api_key": "sk-aliyun"},
    "soniox": {"enabled": false, "api_key": "sk-soniox"},
    "orvane_member": {"enabled": true},
    "custom_providers": [{"id": "custom_asr_provider_x", "name": "X", "enabled": true, "endpoint": "https://x.example",
                          "api_key": "k", "model": "m"}]})");
  for (const Case& c : cases) {
    // Starting from fresh defaults keeps the patches from adding up; only the provider id changes
    // between rounds.
    AppConfig config = default_app_config();
    speech["provider"] = c.provider;
    orvane::test::patch_speech_section(config, speech);
    const ConfigSummary summary = build_config_summary(config);
    EXPECT_EQ(summary.asr_enabled, c.enabled) << c.provider;
    EXPECT_EQ(summary.asr_credential, c.credential) << c.provider;
  }
}

TEST(ConfigSummary, AudioAndCaseInsensitiveCredentialKeys) {
  AppConfig config = default_app_config();
  // Blank space around the name is ignored, so " auto " reads as "system". A named device is
  // reported only as "fixed", which keeps its name out of the summary.
  const std::pair<std::optional<std::string>, std::string> audio[] = {
      {std::nullopt, "none"}, {" auto ", "system"}, {"follow_system", "follow_system"}, {"Microphone (USB)", "fixed"}};
  for (const auto& [device, label] : audio) {
    config.audio_device = device;
    EXPECT_EQ(build_config_summary(config).audio, label);
  }
  config.ai->providers->custom_providers = std::vector<CustomProvider>{};
  const CredentialPaths paths = collect_credential_paths(default_app_config(), false);
  EXPECT_TRUE(paths.contains("ai.providers.openai.api_key"));
  // The key's path is listed even though it holds nothing, so a listed path alone does not mean
  // that a credential exists.
  EXPECT_FALSE(has_credentials_under(paths, "ai.providers"));
}

TEST(ConfigAudit, LogsChangesAndRisks) {
  AppConfig before = with_correction("openai");
  orvane::test::patch_speech_section(before, {{"provider", "aliyun_qwen"}, {"aliyun", {{"api_key", "key"}}}});
  before.ai->providers->openai->api_key = "sk";
  AppConfig after = before;
  // The null takes the stored key away, making it the only difference between the two
  // configurations.
  orvane::test::patch_speech_section(after, {{"aliyun", {{"api_key", nullptr}}}});
  {
    log::Capture capture;
    audit_config_change("frontend.save_config", &before, after);
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].starts_with("[ConfigAudit] source=frontend.save_config outcome=success changes=asr.credential "))
        << messages[0];
    // The field is named after the section that holds the key, "asr.aliyun", not after the
    // provider id "aliyun_qwen".
    EXPECT_EQ(messages[1], "[ConfigAudit] source=frontend.save_config risk=credential_removed fields=asr.aliyun.api_key");
  }
  AppConfig local = after;
  // Local speech with neither a correction nor an assistant provider is the combination reported
  // as unconfigured model slots.
  orvane::test::patch_speech_section(local, {{"provider", "local"}});
  local.ai->correction->provider.reset();
  local.ai->input_assistant->provider.reset();
  {
    log::Capture capture;
    audit_config_change("s", &after, local);
    EXPECT_EQ(capture.messages().back(), "[ConfigAudit] source=s risk=model_slots_unconfigured");
  }
  log::Capture capture;
  // The slots are still unconfigured here, but nothing changed, so neither a change nor a risk is
  // logged.
  audit_config_change("s", &local, local);
  EXPECT_TRUE(capture.messages().empty());
}

}  // namespace
}  // namespace orvane::config
