#pragma once
// The speech section (`asr` of config.json): which recogniser dictation uses
// and the settings of every speech service side by side.
#include <optional>
#include <string>
#include <vector>

#include "config/asr/speech_service_records.h"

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
