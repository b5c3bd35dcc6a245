#pragma once
// The speech section (`asr` of config.json): which recogniser dictation uses
// and the settings of every speech service side by side, each service's in a
// header of its own (config/asr/services/) for the code that reads only it.
// This header includes none of them, so a change to one service's settings
// rebuilds that service's readers, not every holder of the section: a keyed
// service's record has the shared shape with its tag only declared, the
// records of their own shape stand behind core::Indirect, and the custom
// entries' type is declared. A moved-from section may only be assigned or
// destroyed.
#include <optional>
#include <string>
#include <vector>

#include "config/asr/services/asr_service_names.h"
#include "core/indirect.h"

namespace orvane::config {

struct AsrConfig {
  // Defined where every service's record is complete (asr_config.cpp).
  AsrConfig();
  AsrConfig(const AsrConfig&);
  AsrConfig(AsrConfig&&) noexcept;
  AsrConfig& operator=(const AsrConfig&);
  AsrConfig& operator=(AsrConfig&&) noexcept;
  ~AsrConfig();
  bool operator==(const AsrConfig&) const;

  // Speech provider id, compared byte for byte by its users: "local",
  // "local_parakeet", "aliyun_qwen", "volcengine", "orvane_member",
  // "kestova_member", "stepfun", "mimo", "soniox", "elevenlabs",
  // "openai_realtime" or the id of a custom entry. Never checked on reading.
  std::string provider;
  std::optional<bool> local_enabled;           // switch of "local"
  std::optional<bool> local_parakeet_enabled;  // switch of "local_parakeet"
  AliyunAsrConfig aliyun;                      // provider id "aliyun_qwen"
  core::Indirect<VolcengineAsrConfig> volcengine;
  core::Indirect<OrvaneMemberAsrConfig> orvane_member;
  core::Indirect<OrvaneMemberAsrConfig> kestova_member;  // sibling edition's member service; kept, never used
  StepFunAsrConfig stepfun;
  core::Indirect<MimoAsrConfig> mimo;
  SonioxAsrConfig soniox;
  ElevenLabsAsrConfig elevenlabs;
  OpenAiRealtimeAsrConfig openai_realtime;
  std::vector<CustomAsrProviderConfig> custom_providers;  // file order
  std::optional<std::string> parakeet_model;
};

// The section of a fresh configuration and of a file without `asr`.
AsrConfig default_asr_config();

}  // namespace orvane::config
