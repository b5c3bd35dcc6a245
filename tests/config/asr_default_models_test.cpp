/*
 * Pins the built-in speech recognition defaults at three levels: the model name of each service,
 * the default record of each service, and the section that gathers those records. The first test
 * calls the model functions alone, the second flattens differently shaped records into one Case
 * type so that a single loop can check them, and the third compares the section with the same
 * record functions. A changed default therefore fails in the first two tests, while a section
 * holding some other record fails in the third.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/asr/asr_config.h"
#include "config/asr/default_models.h"
#include "config/asr/services/aliyun_asr_config.h"
#include "config/asr/services/elevenlabs_asr_config.h"
#include "config/asr/services/member_asr_config.h"
#include "config/asr/services/mimo_asr_config.h"
#include "config/asr/services/openai_realtime_asr_config.h"
#include "config/asr/services/soniox_asr_config.h"
#include "config/asr/services/stepfun_asr_config.h"
#include "config/asr/services/volcengine_asr_config.h"

namespace orvane::config {
namespace {

TEST(AsrDefaultModels, EachServiceHasItsBuiltInModel) {
  struct Case {
    // A plain function pointer, so the loop makes the call; the returned std::string is compared
    // with `expected` by content.
    std::string (*model)();
    const char* expected;
  };
  // The first row is the default provider rather than a model; it fits because its function has
  // the same signature.
  const Case cases[] = {
      {default_asr_provider, "local"},
      {default_aliyun_asr_model, "qwen3-asr-flash"},
      {default_stepfun_asr_model, "stepaudio-2.5-asr"},
      {default_soniox_asr_model, "stt-rt-v5"},
      {default_elevenlabs_asr_model, "scribe_v2_realtime"},
      {default_openai_realtime_asr_model, "gpt-realtime-whisper"},
      {default_volcengine_asr_model, "bigmodel_nostream"},
      {default_mimo_asr_model, "mimo-v2.5-asr"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.model(), c.expected);
}

// The default records switch their service off explicitly, hold no
// credential, carry the service's model and point at its own address.
TEST(AsrDefaultModels, DefaultRecordsUseTheirServiceDefaults) {
  struct Case {
    const char* service;
    std::optional<bool> enabled;
    // Means present, not filled: a key holding an empty text would count as a credential too.
    bool has_credential;
    std::optional<std::string> endpoint;
    std::string model;
    std::string expected_model;
    const char* scheme;  // nullptr: no endpoint, the client picks its own
    const char* path;
  };
  // Works for any record with `enabled`, `api_key`, `endpoint` and `model`. Volcengine and mimo
  // have further credential members, so their rows are written out below.
  const auto keyed = [](const char* service, const auto& record, std::string expected_model, const char* scheme,
                        const char* path) {
    return Case{service, record.enabled, record.api_key.has_value(), record.endpoint, record.model,
                std::move(expected_model), scheme, path};
  };
  // Named because the rows read several members of each, and mimo is needed again after the loop.
  const VolcengineAsrConfig volcengine = default_volcengine_asr_config();
  const MimoAsrConfig mimo = default_mimo_asr_config();
  const Case cases[] = {
      keyed("aliyun", default_aliyun_asr_config(), "qwen3-asr-flash", nullptr, nullptr),
      keyed("stepfun", default_stepfun_asr_config(), "stepaudio-2.5-asr", "https://", "/v1"),
      keyed("soniox", default_soniox_asr_config(), "stt-rt-v5", "wss://", "/transcribe-websocket"),
      keyed("elevenlabs", default_elevenlabs_asr_config(), "scribe_v2_realtime", "wss://",
            "/v1/speech-to-text/realtime"),
      keyed("openai_realtime", default_openai_realtime_asr_config(), "gpt-realtime-whisper", "wss://",
            "/v1/realtime"),
      {"volcengine", volcengine.enabled,
       volcengine.api_key || volcengine.agent_plan_api_key || volcengine.app_id || volcengine.access_token ||
           volcengine.auth_mode,
       std::nullopt, volcengine.model, "bigmodel_nostream", nullptr, nullptr},
      {"mimo", mimo.enabled, mimo.api_key || mimo.token_plan_api_key, mimo.endpoint, mimo.model, "mimo-v2.5-asr",
       "https://", "/v1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    // An unset optional does not equal false, so a record that merely leaves its switch open fails
    // here.
    EXPECT_EQ(c.enabled, false);
    EXPECT_FALSE(c.has_credential);
    EXPECT_EQ(c.model, c.expected_model);
    // Scheme and path are null together or set together; only the scheme is tested before both are
    // used, so a new row must keep to that.
    if (c.scheme == nullptr) {
      EXPECT_FALSE(c.endpoint.has_value());
    } else {
      // Stops the whole test, not just this row, because the next lines dereference the endpoint.
      ASSERT_TRUE(c.endpoint.has_value());
      EXPECT_TRUE(c.endpoint->starts_with(c.scheme)) << *c.endpoint;
      EXPECT_TRUE(c.endpoint->ends_with(c.path)) << *c.endpoint;
    }
  }
  EXPECT_EQ(mimo.access_method, "api");
}

TEST(AsrDefaultModels, DefaultSectionHoldsEveryDefaultRecord) {
  const AsrConfig config = default_asr_config();
  EXPECT_EQ(config.provider, "local");
  EXPECT_EQ(config.local_enabled, true);
  EXPECT_EQ(config.local_parakeet_enabled, false);
  EXPECT_EQ(config.aliyun, default_aliyun_asr_config());
  // The `*` reaches the record itself, so contents are compared.
  EXPECT_EQ(*config.volcengine, default_volcengine_asr_config());
  // Both member services share one record type, and their default is that type with nothing set.
  EXPECT_EQ(*config.orvane_member, OrvaneMemberAsrConfig{});
  EXPECT_EQ(*config.kestova_member, OrvaneMemberAsrConfig{});
  EXPECT_EQ(config.stepfun, default_stepfun_asr_config());
  EXPECT_EQ(*config.mimo, default_mimo_asr_config());
  EXPECT_EQ(config.soniox, default_soniox_asr_config());
  EXPECT_EQ(config.elevenlabs, default_elevenlabs_asr_config());
  EXPECT_EQ(config.openai_realtime, default_openai_realtime_asr_config());
  EXPECT_TRUE(config.custom_providers.empty());
  // Unset is not the same as an empty text, which would fail here.
  EXPECT_FALSE(config.parakeet_model.has_value());
}

}  // namespace
}  // namespace orvane::config
