/*
 * Completes the speech section in place: values already set stay, apart from a retired Soniox
 * model, and gaps are filled from a fresh section. The provider is settled first, because the
 * service switches depend on it. Services with the same four fields go through one template;
 * Volcengine and Mimo carry further credentials and are filled field by field.
 */
#include "config/migration/migrate_speech_section.h"

#include <string>
#include <string_view>

#include "config/asr/asr_config.h"
#include "config/asr/services/mimo_asr_config.h"
#include "config/asr/services/volcengine_asr_config.h"
#include "config/migration/migration_defaults.h"
#include "core/text.h"

namespace orvane::config {

namespace {

template <class Record>
void fill_service_record(Record& record, const Record& defaults, std::string_view id, const std::string& provider) {
  // The model is a plain string, so empty stands for absent; an optional field that is set to an
  // empty string keeps it.
  if (record.model.empty()) record.model = defaults.model;
  default_if_absent(record.api_key, defaults.api_key);
  default_if_absent(record.endpoint, defaults.endpoint);
  // Decides a missing switch only. With provider "stepfun", an unset stepfun switch becomes true,
  // an explicit false stays false, and an unset switch of another service takes its default.
  if (!record.enabled) record.enabled = provider == id ? std::optional<bool>(true) : defaults.enabled;
}

}  // namespace

void migrate_speech_section(AsrConfig& asr, const AsrConfig& defaults) {
  if (asr.provider.empty()) asr.provider = defaults.provider;
  fill_service_record(asr.aliyun, defaults.aliyun, "aliyun_qwen", asr.provider);
  fill_service_record(asr.stepfun, defaults.stepfun, "stepfun", asr.provider);
  fill_service_record(asr.elevenlabs, defaults.elevenlabs, "elevenlabs", asr.provider);
  fill_service_record(asr.openai_realtime, defaults.openai_realtime, "openai_realtime", asr.provider);
  // Soniox retired "stt-rt-v4"; only that exact id (white space aside) moves on.
  const std::string_view soniox = core::trim_white_space(asr.soniox.model);
  // Has to precede the general fill, which replaces only a truly empty model; one made of spaces
  // is caught here. The view points into the old string, so it must not be read after this
  // assignment.
  if (soniox.empty() || soniox == "stt-rt-v4") asr.soniox.model = defaults.soniox.model;
  fill_service_record(asr.soniox, defaults.soniox, "soniox", asr.provider);

  VolcengineAsrConfig& volcengine = *asr.volcengine;
  if (volcengine.model.empty()) volcengine.model = defaults.volcengine->model;
  default_if_absent(volcengine.api_key, defaults.volcengine->api_key);
  default_if_absent(volcengine.auth_mode, defaults.volcengine->auth_mode);
  default_if_absent(volcengine.agent_plan_api_key, defaults.volcengine->agent_plan_api_key);
  default_if_absent(volcengine.app_id, defaults.volcengine->app_id);
  default_if_absent(volcengine.access_token, defaults.volcengine->access_token);
  // Same rule as in fill_service_record: being selected switches a service on only if its switch
  // is unset.
  if (!volcengine.enabled)
    volcengine.enabled = asr.provider == "volcengine" ? std::optional<bool>(true) : defaults.volcengine->enabled;

  MimoAsrConfig& mimo = *asr.mimo;
  if (mimo.model.empty()) mimo.model = defaults.mimo->model;
  default_if_absent(mimo.api_key, defaults.mimo->api_key);
  default_if_absent(mimo.endpoint, defaults.mimo->endpoint);
  default_if_absent(mimo.token_plan_api_key, defaults.mimo->token_plan_api_key);
  default_if_absent(mimo.access_method, defaults.mimo->access_method);
  if (!mimo.enabled) mimo.enabled = asr.provider == "mimo" ? std::optional<bool>(true) : defaults.mimo->enabled;

  default_if_absent(asr.parakeet_model, defaults.parakeet_model);
  default_if_absent(asr.local_enabled, defaults.local_enabled);
  default_if_absent(asr.local_parakeet_enabled, defaults.local_parakeet_enabled);
}

}  // namespace orvane::config
