#include "config/asr/asr_config_json.h"

#include <tuple>

#include "config/asr/services/aliyun_asr_config.h"
#include "config/asr/services/custom_asr_provider_config.h"
#include "config/asr/services/elevenlabs_asr_config.h"
#include "config/asr/services/member_asr_config.h"
#include "config/asr/services/mimo_asr_config.h"
#include "config/asr/services/openai_realtime_asr_config.h"
#include "config/asr/services/soniox_asr_config.h"
#include "config/asr/services/stepfun_asr_config.h"
#include "config/asr/services/volcengine_asr_config.h"
#include "json/record.h"

// The JSON form of the speech section, the same way; its records' tables are
// compiled in asr_service_records_json.cpp, so a change to the section's
// layout recompiles this table alone.
namespace orvane::json {

// A missing service key takes the service's default record (not what an empty
// object reads as); null is refused everywhere but the three optional values.
template <>
struct RecordTraits<config::AsrConfig> {
  using R = config::AsrConfig;
  static constexpr std::string_view name = "AsrConfig";
  static constexpr auto fields = std::tuple{
      field("provider", &R::provider, defaulted(&config::default_asr_provider)),
      field("local_enabled", &R::local_enabled, defaulted(true), omit_when_absent),
      field("local_parakeet_enabled", &R::local_parakeet_enabled, defaulted(false), omit_when_absent),
      field("aliyun", &R::aliyun, defaulted(&config::default_aliyun_asr_config)),
      field("volcengine", &R::volcengine, defaulted(&config::default_volcengine_asr_config)),
      field("orvane_member", &R::orvane_member, defaulted),
      field("kestova_member", &R::kestova_member, defaulted),
      field("stepfun", &R::stepfun, defaulted(&config::default_stepfun_asr_config)),
      field("mimo", &R::mimo, defaulted(&config::default_mimo_asr_config)),
      field("soniox", &R::soniox, defaulted(&config::default_soniox_asr_config)),
      field("elevenlabs", &R::elevenlabs, defaulted(&config::default_elevenlabs_asr_config)),
      field("openai_realtime", &R::openai_realtime, defaulted(&config::default_openai_realtime_asr_config)),
      field("custom_providers", &R::custom_providers, defaulted),
      field("parakeet_model", &R::parakeet_model, defaulted),
  };
};

template struct RecordCodec<config::AsrConfig>;

}  // namespace orvane::json
