// The speech-provider registry: which ids select a service, the settings
// check before a recording is sent anywhere, and when a recording streams.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "asr/cloud/mimo/mimo_key.h"
#include "asr/cloud/volcengine/volcengine_credentials.h"
#include "asr/speech_preflight.h"
#include "asr/speech_providers.h"
#include "config/asr/asr_config.h"
#include "config/asr/services/custom_asr_provider_config.h"

namespace orvane::asr {
namespace {

using Configure = std::function<void(config::AsrConfig&)>;

// The callback runs after the provider id is set and before the object is returned, so it may
// capture its caller's locals by reference. The empty default is tested first because calling an
// empty std::function throws std::bad_function_call.
config::AsrConfig asr_with(std::string provider, const Configure& configure = {}) {
  config::AsrConfig asr;
  asr.provider = std::move(provider);
  if (configure) configure(asr);
  return asr;
}

// The message of a refused check, "" when it passes.
std::string preflight_message(const config::AsrConfig& asr) {
  // A plan means the check passed, and it is reported as "" so that a table row can hold "" for
  // success and the message text for a refusal.
  auto plan = check_asr_provider_config(asr);
  if (plan) return "";
  // EXPECT, not ASSERT: the ASSERT macros return without a value and so do not compile in a
  // function that returns a string. A wrong event is recorded as a failure and the message is
  // still compared.
  EXPECT_EQ(plan.error().event, "asr-error");
  return plan.error().message;
}

TEST(SpeechPreflight, EachServiceWithItsKeyMissingBlankOrPresent) {
  struct Service {
    std::string id;
    // The accessor returns a reference to the optional itself, so the loop below can write any of
    // the key states into it, std::nullopt included.
    std::function<std::optional<std::string>&(config::AsrConfig&)> key;
    std::string message;
  };
  // The `-> auto&` on the lambdas is needed: without it they would return a copy, and the test
  // would not be changing the settings. The mimo and volcengine sections are reached with -> and
  // no check, so a default AsrConfig must already hold both.
  const Service services[] = {
      {"aliyun_qwen", [](config::AsrConfig& a) -> auto& { return a.aliyun.api_key; }, "阿里云 API Key 未配置"},
      {"stepfun", [](config::AsrConfig& a) -> auto& { return a.stepfun.api_key; }, "阶跃星辰 API Key 未配置"},
      {"soniox", [](config::AsrConfig& a) -> auto& { return a.soniox.api_key; }, "Soniox API Key 未配置"},
      {"elevenlabs", [](config::AsrConfig& a) -> auto& { return a.elevenlabs.api_key; }, "ElevenLabs API Key 未配置"},
      {"openai_realtime", [](config::AsrConfig& a) -> auto& { return a.openai_realtime.api_key; },
       "OpenAI API Key 未配置"},
      {"mimo", [](config::AsrConfig& a) -> auto& { return a.mimo->api_key; }, "小米 MiMo API Key 未配置"},
      {"volcengine", [](config::AsrConfig& a) -> auto& { return a.volcengine->api_key; },
       "请先配置火山引擎 API Key 或 App ID + Access Token"},
  };
  // Blank includes the ideographic space and line breaks around nothing.
  const std::pair<std::optional<std::string>, bool> keys[] = {
      {std::nullopt, false}, {"", false}, {" \t\u3000\n", false}, {" key ", true}};
  // Seven services times four key states give 28 settings objects, built anew in the inner loop so
  // that no key carries over from one combination to the next.
  for (const auto& service : services) {
    for (const auto& [key, passes] : keys) {
      config::AsrConfig asr = asr_with(service.id, [&](config::AsrConfig& a) { service.key(a) = key; });
      const std::string label = service.id + " key " + key.value_or("<none>");
      // A key with spaces around it counts as present, while one made up of whitespace gets the
      // same message as a key that was not set at all.
      EXPECT_EQ(preflight_message(asr), passes ? "" : service.message) << label;
      if (!passes) {
        // preflight_message returns just the text, so the check is run a second time to look at
        // the error's kind.
        EXPECT_EQ(check_asr_provider_config(asr).error().kind, AsrErrorKind::ConfigInvalid) << label;
      }
    }
  }
  // These ids pass with default settings, since they need no key. The plan must also carry the id
  // that was asked for, which matters for "local_parakeet" below.
  for (const char* needs_nothing : {"local", "local_parakeet", "orvane_member"}) {
    auto plan = check_asr_provider_config(asr_with(needs_nothing));
    ASSERT_TRUE(plan) << needs_nothing;
    EXPECT_EQ(plan->id, needs_nothing);
  }
  // The plan's id and its provider's name can differ: the id stays "local_parakeet" while the
  // registry entry that serves it is named "local". Code that needs to tell the two local ids
  // apart has to look at the plan's id.
  EXPECT_EQ(check_asr_provider_config(asr_with("local_parakeet"))->provider->name, "local");
}

TEST(SpeechPreflight, IdsAreComparedByteForByte) {
  // A different letter case, a shortened id, a leading space and an empty id are all refused.
  // Unlike modes and keys elsewhere in these tests, a provider id is not trimmed before it is
  // compared.
  for (const char* id : {"Volcengine", "aliyun", " soniox", "kestova_member", ""}) {
    auto plan = check_asr_provider_config(asr_with(id));
    ASSERT_FALSE(plan) << id;
    // The id is repeated in the message exactly as it was given, so the empty id yields the text
    // ending in the colon and space.
    EXPECT_EQ(plan.error().message, std::string("当前语音识别服务商不受支持: ") + id);
    // An unknown service is a ProviderError, whereas a missing key for a known service is
    // ConfigInvalid, so callers can tell the two apart without reading the message.
    EXPECT_EQ(plan.error().kind, AsrErrorKind::ProviderError);
    EXPECT_EQ(find_speech_provider(id), nullptr) << id;
  }
}

TEST(SpeechPreflight, CustomEndpointsNameTheFirstMissingSetting) {
  // The fields are set by position: id, name, enabled, endpoint, key, model, listed models.
  // Inserting or moving a field in the struct would shift these values without necessarily failing
  // to compile.
  const config::CustomAsrProviderConfig complete{"custom_asr_provider_a", "A", true, "https://x", "k", "m", {}};
  struct Case {
    std::string name;
    std::string id;
    std::function<void(config::CustomAsrProviderConfig&)> change;
    std::string message;
  };
  // An empty `change` leaves the entry complete, and an empty message means the check must pass.
  // The bare prefix is recognised as a custom id, so it is told that its entry does not exist
  // rather than that the service is unsupported.
  const Case cases[] = {
      {"complete", "custom_asr_provider_a", {}, ""},
      {"bare prefix, no entry", "custom_asr_provider_", {}, "自定义语音识别服务商不存在"},
      {"other id", "custom_asr_provider_b", {}, "自定义语音识别服务商不存在"},
      {"disabled with every setting", "custom_asr_provider_a", [](auto& e) { e.enabled = false; },
       "自定义语音识别服务商已停用"},
      {"enabled unset", "custom_asr_provider_a", [](auto& e) { e.enabled.reset(); }, ""},
      {"key and endpoint blank", "custom_asr_provider_a",
       [](auto& e) {
         // Key and endpoint are blank together to fix the order of the checks: the key's message
         // is the one that must come back.
         e.api_key = " ";
         e.endpoint.reset();
       },
       "自定义语音识别服务商 API Key 未配置"},
      {"endpoint blank", "custom_asr_provider_a", [](auto& e) { e.endpoint = "\t"; },
       "自定义语音识别服务商 Endpoint 未配置"},
      {"model blank, a listed model", "custom_asr_provider_a",
       [](auto& e) {
         // A blank model is acceptable as long as the list holds a usable one. The empty first
         // element shows that the search does not stop at the head of the list.
         e.model = "  ";
         e.models = {"", "whisper-1"};
       },
       ""},
      {"model blank, no listed model", "custom_asr_provider_a",
       [](auto& e) {
         // Here the model and both listed names are blank, so the list being non-empty is not
         // enough to pass.
         e.model = "  ";
         e.models = {"", " "};
       },
       "自定义语音识别模型未配置"},
  };
  for (const auto& c : cases) {
    config::AsrConfig asr = asr_with(c.id, [&](config::AsrConfig& a) {
      // The list gets its own copy of `complete`, and the change is applied to that copy through
      // back(), so one case cannot affect the next.
      a.custom_providers.push_back(complete);
      if (c.change) c.change(a.custom_providers.back());
    });
    EXPECT_EQ(preflight_message(asr), c.message) << c.name;
    if (c.message.empty()) {
      // Dereferencing the plan here relies on the message being empty, which is how a passing
      // check is written in the table.
      EXPECT_EQ(check_asr_provider_config(asr)->provider->name, "custom_asr") << c.name;
    }
  }
}

TEST(VolcengineCredentials, TheAuthModeChoosesTheFormAndItsMessage) {
  struct Case {
    std::string name;
    config::VolcengineAsrConfig section;
    std::string outcome;  // the form and its trimmed values, or the error
  };
  // Arguments come in the order mode, API key, plan key, app id, access token. `{}` stands for an
  // unset field, which the cases keep distinct from a blank one such as "  ".
  auto section = [](std::optional<std::string> mode, std::optional<std::string> key, std::optional<std::string> plan,
                    std::optional<std::string> app, std::optional<std::string> token) {
    config::VolcengineAsrConfig s;
    s.auth_mode = std::move(mode);
    s.api_key = std::move(key);
    s.agent_plan_api_key = std::move(plan);
    s.app_id = std::move(app);
    s.access_token = std::move(token);
    return s;
  };
  // A recognised mode is binding: "api_key" without a key fails even though a plan key, app id and
  // token are all present. With no mode or an unknown one the resolver takes what is filled in, so
  // a blank key gives way to the plan key, and an app id without its token counts as nothing.
  // Modes and values are trimmed.
  const Case cases[] = {
      {"api_key mode", section("api_key", " k ", "p", {}, {}), "api_key k"},
      {"api_key mode without a key", section("api_key", {}, "p", "a", "t"), "请先配置火山引擎 API Key"},
      {"agent_plan mode", section(" agent_plan", "k", " p ", {}, {}), "agent_plan p"},
      {"agent_plan mode without its key", section("agent_plan", "k", {}, {}, {}),
       "请先配置火山引擎 Agent Plan 专属 API Key"},
      {"legacy mode with spaces and only a key", section(" legacy ", "k", {}, {}, {}),
       "请先配置火山引擎 App ID + Access Token"},
      {"legacy mode", section("legacy", {}, {}, " a", "t "), "app a t"},
      {"no mode, blank key, a plan key", section({}, "  ", " p ", {}, {}), "agent_plan p"},
      {"unknown mode, app id and token", section("other", {}, {}, "a", "t"), "app a t"},
      {"no mode, app id without token", section({}, {}, {}, "a", " "),
       "请先配置火山引擎 API Key 或 App ID + Access Token"},
  };
  for (const auto& c : cases) {
    auto resolved = cloud::volcengine_asr_credentials_for(c.section);
    // The chosen form is turned into text such as "app a t", so one string column can check which
    // alternative was picked, its trimmed values, or the error.
    std::string outcome = resolved ? std::visit(
                                         [](const auto& form) -> std::string {
                                           using F = std::decay_t<decltype(form)>;
                                           // The branches must be `if constexpr` because the
                                           // alternatives have different fields, and F must be
                                           // decayed because decltype(form) is a const reference
                                           // that would match neither type.
                                           if constexpr (std::is_same_v<F, cloud::VolcengineApiKey>) {
                                             return "api_key " + form.key;
                                           } else if constexpr (std::is_same_v<F, cloud::VolcengineAgentPlanKey>) {
                                             return "agent_plan " + form.key;
                                           } else {
                                             // This last branch takes any alternative not named
                                             // above, so a new credential form without app_id and
                                             // access_token stops the test from compiling.
                                             return "app " + form.app_id + " " + form.access_token;
                                           }
                                         },
                                         *resolved)
                                   : resolved.error();
    EXPECT_EQ(outcome, c.outcome) << c.name;
    // The yes-or-no helper has to agree with the resolver on every row, or a caller could be told
    // the credentials are fine and then fail to get them.
    EXPECT_EQ(cloud::volcengine_asr_credentials_ok(c.section), resolved.has_value()) << c.name;
  }
  // The settings check keeps its one message whatever the mode asked for.
  config::AsrConfig legacy = asr_with("volcengine", [](config::AsrConfig& a) {
    a.volcengine->auth_mode = " legacy ";
    a.volcengine->api_key = "k";
  });
  // Resolving a section like this directly gives the shorter message that names just App ID +
  // Access Token, as in the legacy row of the table above.
  EXPECT_EQ(preflight_message(legacy), "请先配置火山引擎 API Key 或 App ID + Access Token");
}

TEST(MimoKey, TheAccessMethodOrTheEndpointChoosesTheKey) {
  struct Case {
    std::string name;
    config::MimoAsrConfig section;
    std::optional<std::string> key;
  };
  // Arguments come in the order access method, endpoint, API key, token-plan key.
  auto section = [](std::optional<std::string> method, std::optional<std::string> endpoint,
                    std::optional<std::string> key, std::optional<std::string> plan_key) {
    config::MimoAsrConfig s;
    s.access_method = std::move(method);
    s.endpoint = std::move(endpoint);
    s.api_key = std::move(key);
    s.token_plan_api_key = std::move(plan_key);
    return s;
  };
  // An access method is binding, so "api" with nothing but a token-plan key gives no key at all.
  // Without a method the endpoint decides: one with "token-plan" in its path takes "tp", a plain
  // one takes "k". With neither, the API key comes first and a blank one gives way to the
  // token-plan key.
  const Case cases[] = {
      {"api, only a token-plan key", section("api", {}, {}, "tp"), std::nullopt},
      {"api with spaces", section(" api ", {}, " k ", "tp"), "k"},
      {"token_plan", section("token_plan", {}, "k", " tp "), "tp"},
      {"token_plan without its key", section("token_plan", {}, "k", " "), std::nullopt},
      {"token-plan endpoint", section({}, " https://x/token-plan/v1 ", "k", "tp"), "tp"},
      {"plain endpoint", section({}, "https://x/v1", "k", "tp"), "k"},
      {"no endpoint, both keys", section({}, {}, "k", "tp"), "k"},
      {"no endpoint, blank api key", section({}, {}, " ", "tp"), "tp"},
      {"no endpoint, only a token-plan key", section({}, {}, {}, "tp"), "tp"},
      {"nothing", section({}, {}, {}, {}), std::nullopt},
  };
  for (const auto& c : cases) {
    auto key = cloud::mimo_asr_effective_api_key(c.section);
    // The result is rebuilt as an optional string so that a missing key compares equal to
    // std::nullopt and is not confused with an empty one.
    EXPECT_EQ(key ? std::optional<std::string>(*key) : std::nullopt, c.key) << c.name;
  }
}

TEST(SpeechProviders, StreamingFollowsTheServiceItsSettingsAndTheLogin) {
  struct Case {
    std::string name;
    config::AsrConfig asr;
    bool signed_in;
    bool streams;
  };
  // The rows for stepfun, local and the unknown id are signed in on purpose: a login turns
  // streaming on for the member service but must not do so for these.
  const Case cases[] = {
      {"soniox with key", asr_with("soniox", [](auto& a) { a.soniox.api_key = "k"; }), false, true},
      {"soniox without key", asr_with("soniox"), false, false},
      {"elevenlabs realtime (blank model)", asr_with("elevenlabs",
                                                     [](auto& a) {
                                                       a.elevenlabs.api_key = "k";
                                                       // A blank model counts as unset, and the service
                                                       // then streams.
                                                       a.elevenlabs.model = " ";
                                                     }),
       false, true},
      {"elevenlabs batch model", asr_with("elevenlabs",
                                          [](auto& a) {
                                            a.elevenlabs.api_key = "k";
                                            a.elevenlabs.model = "scribe_v2";
                                          }),
       false, false},
      {"aliyun key of spaces", asr_with("aliyun_qwen", [](auto& a) { a.aliyun.api_key = "  "; }), false, false},
      {"aliyun fun-asr flash", asr_with("aliyun_qwen",
                                        [](auto& a) {
                                          a.aliyun.api_key = "k";
                                          // The leading space and the dated ending show that the
                                          // model is still recognised when it is not written as
                                          // the bare family name.
                                          a.aliyun.model = " fun-asr-flash-2099-01-01";
                                        }),
       false, false},
      {"aliyun qwen realtime", asr_with("aliyun_qwen",
                                        [](auto& a) {
                                          a.aliyun.api_key = "k";
                                          // This name also ends in "flash" yet streams, so that
                                          // word alone must not be what rules streaming out.
                                          a.aliyun.model = "qwen3-asr-flash";
                                        }),
       false, true},
      {"volcengine app id and token", asr_with("volcengine",
                                               [](auto& a) {
                                                 a.volcengine->app_id = "a";
                                                 a.volcengine->access_token = "t";
                                               }),
       false, true},
      {"member signed out", asr_with("orvane_member"), false, false},
      {"member signed in", asr_with("orvane_member"), true, true},
      {"stepfun takes finished recordings", asr_with("stepfun", [](auto& a) { a.stepfun.api_key = "k"; }), true,
       false},
      {"local", asr_with("local"), true, false},
      {"unknown id", asr_with("whisper"), true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(streams_live(c.asr, c.signed_in), c.streams) << c.name;
}

TEST(SpeechProviders, EveryEntryAnswersToItsIdsAndOnlyTheDeviceServiceRunsLocally) {
  for (const SpeechProvider* provider : speech_providers()) {
    // Pointers are compared, so the lookup must return the registry's own entry and not an equal
    // copy. It also catches two entries sharing one id, since the lookup could return just one of
    // them.
    EXPECT_EQ(find_speech_provider(provider->id), provider) << provider->name;
    // The equality works in both directions: "local" must run on the device, and no other entry
    // may.
    EXPECT_EQ(provider->location == SpeechLocation::device, provider->name == "local") << provider->name;
  }
  // The prefix is enough for the lookup, which takes no settings and so cannot know whether such
  // an entry exists; that is left to the settings check.
  EXPECT_EQ(find_speech_provider("custom_asr_provider_1234")->name, "custom_asr");
  // One "r" short of the prefix, this id must not match.
  EXPECT_EQ(find_speech_provider("custom_asr_provide"), nullptr);
}

}  // namespace
}  // namespace orvane::asr
