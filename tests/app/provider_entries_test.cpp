// A speech service and a language-model provider added as nothing but a table
// entry (with the settings rule it brings) reach every decision that reads
// the tables: the model page's speed test, the settings pages' provider lists,
// the direct route of mode "auto" and the settings summary.
#include <gmock/gmock.h>

#include "ai/providers/provider_registry.h"
#include "asr/speech_providers.h"
#include "config/ai/provider_settings_rules.h"
#include "config/asr/speech_settings_rules.h"
#include "config/store/config_summary.h"
#include "core/config_dir.h"
#include "fake_app/fake_application.h"
#include "net/http_client_set.h"
#include "platform_fake/fake_window_system.h"
#include "state/app_state.h"
#include "support/fake_speech_replies.h"
#include "support/http_test_server.h"
#include "support/speech_section.h"
#include "support/temp_dir.h"

namespace orvane::asr {
// Defined in another translation unit and declared here so that the test entry can be copied from
// it.
extern const SpeechProvider stepfun_speech_provider;
}

namespace orvane::app::ipc {
namespace {

using ::testing::HasSubstr;
using nlohmann::json;

// StepFun's service under an id of its own, reading StepFun's settings.
const config::SpeechSettingsRule& acme_speech_settings() {
  // Static because the entry stores only a pointer to the rule, which must therefore outlive every
  // entry made from it. Being local, it is built on the first call, and the "stepfun" rule is
  // looked up then and not during static initialisation.
  static const config::SpeechSettingsRule rule{
      .id = "acme_speech",
      .enabled = config::find_speech_settings_rule("stepfun")->enabled,
      .section = "asr.stepfun",
      .direct_route = true,
  };
  return rule;
}

// Starts from a full copy of StepFun's entry and replaces only its place, names and settings rule,
// so whatever else the entry carries, its speed test included, still behaves as StepFun's.
asr::SpeechProvider acme_speech_entry() {
  asr::SpeechProvider entry = asr::stepfun_speech_provider;
  entry.listed_at = 10;
  entry.name = "acme_speech";
  entry.id = "acme_speech";
  entry.settings = &acme_speech_settings();
  return entry;
}

// The slot is a pointer to member: a provider with this rule takes its settings from
// providers.custom_api, which is why the summary test fills that slot and no "acme_model" one.
const config::ProviderSettingsRule kAcmeModelSettings{
    .id = "acme_model",
    .slot = &config::AiProviders::custom_api,
    .slot_key = "custom_api",
    .direct_route = true,
};

// With listed_at 27 it comes last of the 27 providers the list test expects. The default model
// "acme-1" differs from the "acme-2" used in the summary test, so the two can be told apart.
const ai::LanguageModelProvider kAcmeModel{
    .id = "acme_model",
    .listed_at = 27,
    .display_name = "Acme",
    .settings = &kAcmeModelSettings,
    .default_model = "acme-1",
};

// Member order matters. The speech entry is built before its registration and outlives it, both
// registrations are in force before the application is built, and the config override is active by
// then too. Destruction runs the other way, so the application goes while the entries are still
// registered.
struct ProviderEntries : ::testing::Test {
  ProviderEntries() { app.states.state.manage(state::new_app_state()); }

  // A failed command is recorded as a test failure and comes back as null JSON, so the caller's
  // own checks still run without reading a missing value.
  json invoke(std::string command, json args = json::object()) {
    auto answer = app.invoke(std::move(command), std::move(args));
    EXPECT_TRUE(answer) << answer.error();
    return answer ? *answer : json();
  }

  const asr::SpeechProvider acme_speech = acme_speech_entry();
  const asr::SpeechProviderRegistration speech_registration{acme_speech};
  const ai::LanguageModelProviderRegistration model_registration{kAcmeModel};
  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
  test::FakeApplication<platform::fake::FakeWindowSystem> app{std::make_shared<platform::fake::FakeWindowSystem>(),
                                                              {.worker_threads = 2}};
  test::HttpTestServer http;
};

TEST_F(ProviderEntries, TheSpeedTestRunsTheNewSpeechEntrysOwnTest) {
  http.on("POST", "/v1/audio/asr/sse", test::stepfun_sse_reply({"阶跃", "星辰"}, std::nullopt));
  // The provider is "acme_speech", yet the key and endpoint sit under "stepfun", the section its
  // rule names. The endpoint ends in "/v1", to which the service adds the rest of the path
  // scripted above.
  const json asr = {{"provider", "acme_speech"}, {"stepfun", {{"api_key", "k"}, {"endpoint", http.url("/v1")}}}};
  const json answer = invoke("test_asr_performance", {{"config", {{"asr", asr}}}});
  ASSERT_TRUE(answer.is_string()) << answer.dump();
  // The command answers with a string that itself holds JSON, hence the second parse. The two
  // streamed pieces are joined into one text.
  EXPECT_EQ(json::parse(answer.get<std::string>()).at("transcription_text"), "阶跃星辰");
  EXPECT_EQ(http.requests().size(), 1u) << "the clip went to the service, not to the device model";
}

TEST_F(ProviderEntries, TheProviderListsOfferBothEntriesInTheirPlaces) {
  const json speech = invoke("get_available_asr_providers");
  ASSERT_FALSE(speech.empty());
  // The place 10 puts the new entry at the end of a list of ten.
  EXPECT_EQ(speech.back(), "acme_speech");
  EXPECT_EQ(speech.size(), 10u);
  const json models = invoke("get_available_ai_providers");
  ASSERT_EQ(models.size(), 27u);
  EXPECT_EQ(models.back(), "acme_model");
  // Index 25 is the neighbour just before the new entry at index 26, so the entry was added behind
  // the existing ones and did not displace the last.
  EXPECT_EQ(models[25], "orvane");
}

TEST_F(ProviderEntries, BothEntriesGoDirectInModeAuto) {
  net::HttpClientSets sets;
  // Puts this test's own client sets in place for the scope, so the client returned for each id
  // can be compared with the very no_proxy client held in them.
  const net::ScopedHttpClientSets in_place{sets};
  const auto clients = sets.current();
  for (const std::string_view id : {"acme_speech", "acme_model"}) {
    EXPECT_EQ(net::http_route_for_provider(id), "auto_direct") << id;
    EXPECT_EQ(net::http_client_for_provider(id), clients->no_proxy) << id;
  }
  // An id that no table knows takes the system route, which shows that the direct route above
  // comes from the registered rules.
  EXPECT_EQ(net::http_route_for_provider("acme_other"), "auto_system");
}

TEST_F(ProviderEntries, TheSettingsSummaryReadsBothEntriesRules) {
  config::AppConfig config;
  // The summary has to say "disabled" because the rule borrowed StepFun's check, which reads this
  // section's flag; the credential is still reported as present, since it does not depend on that
  // flag.
  test::patch_speech_section(config,
                             {{"provider", "acme_speech"}, {"stepfun", {{"enabled", false}, {"api_key", "sk-step"}}}});
  config::AiProviderConfig& slot = config.ai.emplace().providers.emplace().custom_api.emplace();
  slot.api_key = "sk-acme";
  // Set in the slot, so the summary must show it in place of the entry's default "acme-1".
  slot.model = "acme-2";
  config.ai->correction.emplace().provider = "acme_model";
  EXPECT_THAT(config::format_config_summary(config),
              HasSubstr("asr=acme_speech asr_enabled=disabled asr_cred=true correction=acme_model correction_model=acme-2 "
                        "correction_cred=true"));
}

}  // namespace
}  // namespace orvane::app::ipc
