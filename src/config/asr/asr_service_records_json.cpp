#include "config/asr/asr_service_records_json.h"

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

// The JSON form of the speech services' records: one field table per record
// drives every reader (text, parsed value; object and array form) and every
// writer (pretty, compact, value).
namespace orvane::json {

template <class Service>
struct RecordTraits<config::KeyedAsrConfig<Service>> {
  using R = config::KeyedAsrConfig<Service>;
  static constexpr std::string_view name = Service::type_name;
  static constexpr auto fields = std::tuple{
      field("enabled", &R::enabled, omit_when_absent),
      field("api_key", &R::api_key, omit_when_absent),
      field("endpoint", &R::endpoint, omit_when_absent),
      field("model", &R::model, defaulted(Service::default_model)),
  };
};

template <>
struct RecordTraits<config::VolcengineAsrConfig> {
  using R = config::VolcengineAsrConfig;
  static constexpr std::string_view name = "VolcengineAsrConfig";
  static constexpr auto fields = std::tuple{
      field("enabled", &R::enabled, omit_when_absent),
      field("auth_mode", &R::auth_mode, omit_when_absent),
      field("api_key", &R::api_key, omit_when_absent),
      field("agent_plan_api_key", &R::agent_plan_api_key, omit_when_absent),
      field("app_id", &R::app_id, omit_when_absent),
      field("access_token", &R::access_token, omit_when_absent),
      field("model", &R::model, defaulted(&config::default_volcengine_asr_model)),
      field("endpoint", &R::endpoint, defaulted, omit_when_absent),
  };
};

// Both fields are needed in the array form; a record with both absent is written as {}.
template <>
struct RecordTraits<config::OrvaneMemberAsrConfig> {
  using R = config::OrvaneMemberAsrConfig;
  static constexpr std::string_view name = "OrvaneMemberAsrConfig";
  static constexpr auto fields = std::tuple{
      field("enabled", &R::enabled, omit_when_absent),
      field("model", &R::model, omit_when_absent),
  };
};

template <>
struct RecordTraits<config::MimoAsrConfig> {
  using R = config::MimoAsrConfig;
  static constexpr std::string_view name = "MimoAsrConfig";
  static constexpr auto fields = std::tuple{
      field("enabled", &R::enabled, omit_when_absent),
      field("api_key", &R::api_key, omit_when_absent),
      field("token_plan_api_key", &R::token_plan_api_key, omit_when_absent),
      field("endpoint", &R::endpoint, omit_when_absent),
      field("access_method", &R::access_method, omit_when_absent),
      field("model", &R::model, defaulted(&config::default_mimo_asr_model)),
  };
};

template <>
struct RecordTraits<config::CustomAsrProviderConfig> {
  using R = config::CustomAsrProviderConfig;
  static constexpr std::string_view name = "CustomAsrProviderConfig";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("name", &R::name),
      field("enabled", &R::enabled, omit_when_absent),
      field("endpoint", &R::endpoint, omit_when_absent),
      field("api_key", &R::api_key, omit_when_absent),
      field("model", &R::model, omit_when_absent),
      field("models", &R::models, defaulted),
  };
};

// The codecs the header declares.
template struct RecordCodec<config::VolcengineAsrConfig>;
template struct RecordCodec<config::OrvaneMemberAsrConfig>;
template struct RecordCodec<config::MimoAsrConfig>;
template struct RecordCodec<config::CustomAsrProviderConfig>;
template struct RecordCodec<config::AliyunAsrConfig>;
template struct RecordCodec<config::StepFunAsrConfig>;
template struct RecordCodec<config::SonioxAsrConfig>;
template struct RecordCodec<config::ElevenLabsAsrConfig>;
template struct RecordCodec<config::OpenAiRealtimeAsrConfig>;

}  // namespace orvane::json
