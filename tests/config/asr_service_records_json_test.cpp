#include <gtest/gtest.h>

#include "config/asr/asr_service_records_json.h"
#include "config/asr/services/aliyun_asr_config.h"
#include "config/asr/services/custom_asr_provider_config.h"
#include "config/asr/services/elevenlabs_asr_config.h"
#include "config/asr/services/member_asr_config.h"
#include "config/asr/services/mimo_asr_config.h"
#include "config/asr/services/openai_realtime_asr_config.h"
#include "config/asr/services/soniox_asr_config.h"
#include "config/asr/services/stepfun_asr_config.h"
#include "config/asr/services/volcengine_asr_config.h"
#include "record_read_check.h"

namespace orvane::config {
namespace {

using testing::check_reads;
using testing::check_written;
using testing::ReadCase;

SonioxAsrConfig soniox(std::optional<bool> enabled, std::optional<std::string> api_key,
                       std::optional<std::string> endpoint, std::string model) {
  return {.enabled = enabled, .api_key = std::move(api_key), .endpoint = std::move(endpoint), .model = std::move(model)};
}

TEST(AsrServiceRecordsJson, KeyedRecordReads) {
  const ReadCase<SonioxAsrConfig> cases[] = {
      {"empty object takes the default model", "{}", soniox(std::nullopt, std::nullopt, std::nullopt, "stt-rt-v5")},
      {"nulls read as absent", R"({"enabled":null,"api_key":null,"endpoint":null,"model":"m"})",
       soniox(std::nullopt, std::nullopt, std::nullopt, "m")},
      {"texts kept as written", R"({"api_key":"   ","endpoint":"","model":""})",
       soniox(std::nullopt, "   ", "", "")},
      {"other keys skipped whatever they hold", R"({"Model":"x","Enabled":true,"extra":{"a":[1,{"b":null}]}})",
       soniox(std::nullopt, std::nullopt, std::nullopt, "stt-rt-v5")},
      {"model null", R"({"model":null})", std::nullopt, "invalid type: null, expected a string"},
      {"enabled as number", R"({"enabled":1})", std::nullopt, "invalid type: integer `1`, expected a boolean"},
      {"enabled as text", R"({"enabled":"true"})", std::nullopt,
       "invalid type: string \"true\", expected a boolean"},
      {"api_key as number", R"({"api_key":123})", std::nullopt, "invalid type: integer `123`, expected a string"},
      {"first bad member in source order", R"({"model":1,"api_key":2})", std::nullopt,
       "invalid type: integer `2`, expected a string", "invalid type: integer `1`, expected a string"},
      {"repeated key", R"({"model":"a","model":"b"})", std::nullopt, "", "duplicate field `model`", true},
      {"repeated key after null", R"({"api_key":null,"api_key":"k"})", std::nullopt, "",
       "duplicate field `api_key`", true},
      {"array of three takes the default model", "[false,null,null]",
       soniox(false, std::nullopt, std::nullopt, "stt-rt-v5")},
      {"array of four", R"([true,"k","wss://x","m"])", soniox(true, "k", "wss://x", "m")},
      {"empty array", "[]", std::nullopt, "invalid length 0, expected struct SonioxAsrConfig with 4 elements"},
      {"array of two", "[true,null]", std::nullopt,
       "invalid length 2, expected struct SonioxAsrConfig with 4 elements"},
      {"array of five", R"([true,"k","e","m","x"])", std::nullopt,
       "invalid length 5, expected fewer elements in array", "trailing characters"},
      {"type error before length error", R"([1,null,null,"m","x"])", std::nullopt,
       "invalid type: integer `1`, expected a boolean"},
      {"null record", "null", std::nullopt, "invalid type: null, expected struct SonioxAsrConfig"},
      {"text record", R"("on")", std::nullopt, "invalid type: string \"on\", expected struct SonioxAsrConfig"},
  };
  check_reads(cases);
}

// The five keyed records differ only in their name and default model.
template <class Record>
void expect_keyed_identity(const char* name, const char* model) {
  SCOPED_TRACE(name);
  EXPECT_EQ(json::read_text<Record>("{}")->model, model);
  EXPECT_EQ(json::read_value<Record>(json::Value::array({true, nullptr, nullptr}))->model, model);
  EXPECT_EQ(json::read_value<Record>(nullptr).error(), std::string("invalid type: null, expected struct ") + name);
  EXPECT_EQ(json::read_value<Record>(json::Value::array()).error(),
            std::string("invalid length 0, expected struct ") + name + " with 4 elements");
}

TEST(AsrServiceRecordsJson, KeyedRecordsNameThemselvesAndTheirModel) {
  expect_keyed_identity<AliyunAsrConfig>("AliyunAsrConfig", "qwen3-asr-flash");
  expect_keyed_identity<StepFunAsrConfig>("StepFunAsrConfig", "stepaudio-2.5-asr");
  expect_keyed_identity<SonioxAsrConfig>("SonioxAsrConfig", "stt-rt-v5");
  expect_keyed_identity<ElevenLabsAsrConfig>("ElevenLabsAsrConfig", "scribe_v2_realtime");
  expect_keyed_identity<OpenAiRealtimeAsrConfig>("OpenAiRealtimeAsrConfig", "gpt-realtime-whisper");
}

VolcengineAsrConfig volcengine_with(std::optional<bool> enabled, std::optional<std::string> auth_mode,
                                    std::string model) {
  VolcengineAsrConfig record;
  record.enabled = enabled;
  record.auth_mode = std::move(auth_mode);
  record.model = std::move(model);
  return record;
}

TEST(AsrServiceRecordsJson, VolcengineRecordReads) {
  const ReadCase<VolcengineAsrConfig> cases[] = {
      {"empty object", "{}", volcengine_with(std::nullopt, std::nullopt, "bigmodel_nostream")},
      {"mode kept as written", R"({"auth_mode":" Legacy ","model":"bigmodel"})",
       volcengine_with(std::nullopt, " Legacy ", "bigmodel")},
      {"array of six takes the default model", "[true,null,null,null,null,null]",
       volcengine_with(true, std::nullopt, "bigmodel_nostream")},
      {"array of five", "[true,null,null,null,null]", std::nullopt,
       "invalid length 5, expected struct VolcengineAsrConfig with 8 elements"},
      {"array of nine", R"([true,null,null,null,null,null,"m","wss://h",null])", std::nullopt,
       "invalid length 9, expected fewer elements in array", "trailing characters"},
      {"model null", R"({"model":null})", std::nullopt, "invalid type: null, expected a string"},
      {"number record", "1", std::nullopt, "invalid type: integer `1`, expected struct VolcengineAsrConfig"},
  };
  check_reads(cases);
  VolcengineAsrConfig credentials = volcengine_with(true, "legacy", "m");
  credentials.api_key = "k";
  credentials.agent_plan_api_key = "p";
  credentials.app_id = "a";
  credentials.access_token = "t";
  check_reads<VolcengineAsrConfig>({{"every key",
                                     R"({"access_token":"t","app_id":"a","agent_plan_api_key":"p","api_key":"k",)"
                                     R"("auth_mode":"legacy","enabled":true,"model":"m"})",
                                     credentials}});
}

TEST(AsrServiceRecordsJson, MimoRecordReads) {
  MimoAsrConfig token_plan_only;
  token_plan_only.token_plan_api_key = "tp";
  token_plan_only.model = "mimo-v2.5-asr";
  MimoAsrConfig five_elements;
  five_elements.enabled = false;
  five_elements.access_method = "token_plan";
  five_elements.model = "mimo-v2.5-asr";
  const ReadCase<MimoAsrConfig> cases[] = {
      {"only a token-plan key", R"({"token_plan_api_key":"tp"})", token_plan_only},
      {"array of five takes the default model", R"([false,null,null,null,"token_plan"])", five_elements},
      {"array of four", "[false,null,null,null]", std::nullopt,
       "invalid length 4, expected struct MimoAsrConfig with 6 elements"},
      {"array of two", "[false,null]", std::nullopt,
       "invalid length 2, expected struct MimoAsrConfig with 6 elements"},
      {"null record", "null", std::nullopt, "invalid type: null, expected struct MimoAsrConfig"},
  };
  check_reads(cases);
}

TEST(AsrServiceRecordsJson, MemberRecordReads) {
  const ReadCase<OrvaneMemberAsrConfig> cases[] = {
      {"empty object", "{}", OrvaneMemberAsrConfig{}},
      {"null model is absent", R"({"enabled":true,"model":null})", OrvaneMemberAsrConfig{true, std::nullopt}},
      {"empty model is kept", R"({"model":""})", OrvaneMemberAsrConfig{std::nullopt, ""}},
      {"array of two", R"([false,"m"])", OrvaneMemberAsrConfig{false, "m"}},
      {"empty array", "[]", std::nullopt, "invalid length 0, expected struct OrvaneMemberAsrConfig with 2 elements"},
      {"array of one", "[true]", std::nullopt,
       "invalid length 1, expected struct OrvaneMemberAsrConfig with 2 elements"},
      {"number record", "1", std::nullopt, "invalid type: integer `1`, expected struct OrvaneMemberAsrConfig"},
  };
  check_reads(cases);
}

CustomAsrProviderConfig custom(std::string id, std::string name) {
  CustomAsrProviderConfig record;
  record.id = std::move(id);
  record.name = std::move(name);
  return record;
}

TEST(AsrServiceRecordsJson, CustomProviderRecordReads) {
  CustomAsrProviderConfig six = custom("custom_asr_provider_a", "A");
  six.enabled = false;
  six.model = "m";
  CustomAsrProviderConfig listed = custom("custom_asr_provider_a", "A");
  listed.models = {"", " whisper-1 "};
  const ReadCase<CustomAsrProviderConfig> cases[] = {
      {"id and name only", R"({"id":"custom_asr_provider_a","name":"A"})", custom("custom_asr_provider_a", "A")},
      {"models kept in order", R"({"id":"custom_asr_provider_a","name":"A","models":[""," whisper-1 "]})", listed},
      {"empty object names id first", "{}", std::nullopt, "missing field `id`"},
      {"name without id", R"({"name":"A"})", std::nullopt, "missing field `id`"},
      {"id without name", R"({"id":"x"})", std::nullopt, "missing field `name`"},
      {"id null", R"({"id":null,"name":"A"})", std::nullopt, "invalid type: null, expected a string"},
      {"models null", R"({"id":"x","name":"A","models":null})", std::nullopt,
       "invalid type: null, expected a sequence"},
      {"models element not text", R"({"id":"x","name":"A","models":[3]})", std::nullopt,
       "invalid type: integer `3`, expected a string"},
      {"array of six", R"(["custom_asr_provider_a","A",false,null,null,"m"])", six},
      {"array of five", R"(["x","A",null,null,null])", std::nullopt,
       "invalid length 5, expected struct CustomAsrProviderConfig with 7 elements"},
      {"array of eight", R"(["x","A",null,null,null,null,[],null])", std::nullopt,
       "invalid length 8, expected fewer elements in array", "trailing characters"},
  };
  check_reads(cases);
}

TEST(AsrServiceRecordsJson, WrittenFormsLeaveOutAbsentValues) {
  check_written(default_aliyun_asr_config(), R"({"enabled":false,"model":"qwen3-asr-flash"})");
  check_written(default_stepfun_asr_config(),
                R"({"enabled":false,"endpoint":"https://api.stepfun.com/v1","model":"stepaudio-2.5-asr"})");
  check_written(soniox(std::nullopt, "", std::nullopt, ""), R"({"api_key":"","model":""})");
  check_written(default_volcengine_asr_config(), R"({"enabled":false,"model":"bigmodel_nostream"})");
  VolcengineAsrConfig full = volcengine_with(true, "legacy", "m");
  full.api_key = "k";
  full.agent_plan_api_key = "p";
  full.app_id = "a";
  full.access_token = "t";
  check_written(full,
                R"({"enabled":true,"auth_mode":"legacy","api_key":"k","agent_plan_api_key":"p","app_id":"a",)"
                R"("access_token":"t","model":"m"})");
  check_written(OrvaneMemberAsrConfig{}, "{}");
  check_written(OrvaneMemberAsrConfig{false, "orvane-asr"}, R"({"enabled":false,"model":"orvane-asr"})");
  check_written(default_mimo_asr_config(),
                R"({"enabled":false,"endpoint":"https://api.xiaomimimo.com/v1","access_method":"api",)"
                R"("model":"mimo-v2.5-asr"})");
  check_written(custom("", ""), R"({"id":"","name":"","models":[]})");
  CustomAsrProviderConfig entry = custom("custom_asr_provider_a", "A");
  entry.enabled = true;
  entry.endpoint = "https://e";
  entry.api_key = "k";
  entry.model = "m";
  entry.models = {"m", "n"};
  check_written(entry, R"({"id":"custom_asr_provider_a","name":"A","enabled":true,"endpoint":"https://e",)"
                       R"("api_key":"k","model":"m","models":["m","n"]})");
}

template <class Record>
void expect_round_trip(const Record& record) {
  EXPECT_EQ(json::read_text<Record>(json::write_pretty(record)), record);
  EXPECT_EQ(json::read_text<Record>(json::write_compact(record)), record);
  EXPECT_EQ(json::read_value<Record>(json::write_value(record)), record);
}

TEST(AsrServiceRecordsJson, DefaultRecordsReadBackUnchanged) {
  expect_round_trip(default_aliyun_asr_config());
  expect_round_trip(default_stepfun_asr_config());
  expect_round_trip(default_soniox_asr_config());
  expect_round_trip(default_elevenlabs_asr_config());
  expect_round_trip(default_openai_realtime_asr_config());
  expect_round_trip(default_volcengine_asr_config());
  expect_round_trip(default_mimo_asr_config());
  expect_round_trip(OrvaneMemberAsrConfig{});
}

}  // namespace
}  // namespace orvane::config
