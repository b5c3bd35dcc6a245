#pragma once
// The speech section (`asr` of config.json): which recogniser dictation uses
// and the settings of every speech service side by side, each service's in a
// header of its own (config/asr/services/) for the code that reads only it.
#include <optional>
#include <string>
#include <vector>

#include "config/asr/services/aliyun_asr_config.h"
#include "config/asr/services/custom_asr_provider_config.h"
#include "config/asr/services/elevenlabs_asr_config.h"
#include "config/asr/services/member_asr_config.h"
#include "config/asr/services/mimo_asr_config.h"
#include "config/asr/services/openai_realtime_asr_config.h"
#include "config/asr/services/soniox_asr_config.h"
#include "config/asr/services/stepfun_asr_config.h"
#include "config/asr/services/volcengine_asr_config.h"

namespace orvane::config {

struct AsrConfig {
  // Speech provider id, compared byte for byte by its users: "local",
  // "local_parakeet", "aliyun_qwen", "volcengine", "orvane_member",
  // "kestova_member", "stepfun", "mimo", "soniox", "elevenlabs",
  // "openai_realtime" or the id of a custom entry. Never checked on reading.
  std::string provider;
  std::optional<bool> local_enabled;           // switch of "local"
  std::optional<bool> local_parakeet_enabled;  // switch of "local_parakeet"
  AliyunAsrConfig aliyun;                      // provider id "aliyun_qwen"
  VolcengineAsrConfig volcengine;
  OrvaneMemberAsrConfig orvane_member;
  OrvaneMemberAsrConfig kestova_member;  // sibling edition's member service; kept, never used
  StepFunAsrConfig stepfun;
  MimoAsrConfig mimo;
  SonioxAsrConfig soniox;
  ElevenLabsAsrConfig elevenlabs;
  OpenAiRealtimeAsrConfig openai_realtime;
  std::vector<CustomAsrProviderConfig> custom_providers;  // file order
  std::optional<std::string> parakeet_model;

  bool operator==(const AsrConfig&) const = default;
};

// The section of a fresh configuration and of a file without `asr`.
AsrConfig default_asr_config();

}  // namespace orvane::config
