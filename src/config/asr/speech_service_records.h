#pragma once
// The per-service records of the speech section. Plain values: copies are deep.
// Texts are kept exactly as read; users trim them and treat blank as absent.
// Members are declared in write order, which is also the array-form order.
#include <optional>
#include <string>
#include <vector>

#include "config/asr/default_models.h"

namespace orvane::config {

// The five services reached with one API key share this shape; `Service`
// supplies the type name used in reader messages and the default model.
template <class Service>
struct KeyedAsrConfig {
  std::optional<bool> enabled;
  std::optional<std::string> api_key;
  std::optional<std::string> endpoint;  // replaces the service's built-in address
  std::string model;                    // blank means the service's default model

  bool operator==(const KeyedAsrConfig&) const = default;
};

struct AliyunAsrService {
  static constexpr const char* type_name = "AliyunAsrConfig";
  static constexpr auto default_model = &default_aliyun_asr_model;
};
struct StepFunAsrService {
  static constexpr const char* type_name = "StepFunAsrConfig";
  static constexpr auto default_model = &default_stepfun_asr_model;
};
struct SonioxAsrService {
  static constexpr const char* type_name = "SonioxAsrConfig";
  static constexpr auto default_model = &default_soniox_asr_model;
};
struct ElevenLabsAsrService {
  static constexpr const char* type_name = "ElevenLabsAsrConfig";
  static constexpr auto default_model = &default_elevenlabs_asr_model;
};
struct OpenAiRealtimeAsrService {
  static constexpr const char* type_name = "OpenAiRealtimeAsrConfig";
  static constexpr auto default_model = &default_openai_realtime_asr_model;
};

using AliyunAsrConfig = KeyedAsrConfig<AliyunAsrService>;
using StepFunAsrConfig = KeyedAsrConfig<StepFunAsrService>;
using SonioxAsrConfig = KeyedAsrConfig<SonioxAsrService>;
using ElevenLabsAsrConfig = KeyedAsrConfig<ElevenLabsAsrService>;
using OpenAiRealtimeAsrConfig = KeyedAsrConfig<OpenAiRealtimeAsrService>;

struct VolcengineAsrConfig {
  std::optional<bool> enabled;
  std::optional<std::string> auth_mode;  // "api_key", "agent_plan", "legacy"; else automatic
  std::optional<std::string> api_key;
  std::optional<std::string> agent_plan_api_key;
  std::optional<std::string> app_id;
  std::optional<std::string> access_token;
  std::string model;  // "bigmodel_nostream" picks the non-streaming endpoint
  // Scheme and host of the speech service ("wss://..."); absent: the public one.
  std::optional<std::string> endpoint;

  bool operator==(const VolcengineAsrConfig&) const = default;
};

// The maker's member speech service, reached with the login token (no credential here).
struct OrvaneMemberAsrConfig {
  std::optional<bool> enabled;
  std::optional<std::string> model;  // absent: the client uses "orvane-asr"

  bool operator==(const OrvaneMemberAsrConfig&) const = default;
};

struct MimoAsrConfig {
  std::optional<bool> enabled;
  std::optional<std::string> api_key;
  std::optional<std::string> token_plan_api_key;
  std::optional<std::string> endpoint;
  std::optional<std::string> access_method;  // "api" or "token_plan"; else inferred
  std::string model;

  bool operator==(const MimoAsrConfig&) const = default;
};

// A user-defined OpenAI-compatible speech endpoint; selected when the speech
// section's `provider` equals its `id` (ids begin "custom_asr_provider_").
struct CustomAsrProviderConfig {
  std::string id;
  std::string name;
  std::optional<bool> enabled;  // only false switches the entry off
  std::optional<std::string> endpoint;
  std::optional<std::string> api_key;
  std::optional<std::string> model;
  std::vector<std::string> models;  // first non-blank one is used when `model` is blank

  bool operator==(const CustomAsrProviderConfig&) const = default;
};

// Default records: what the speech section holds when a service's key is missing.
AliyunAsrConfig default_aliyun_asr_config();
StepFunAsrConfig default_stepfun_asr_config();
SonioxAsrConfig default_soniox_asr_config();
ElevenLabsAsrConfig default_elevenlabs_asr_config();
OpenAiRealtimeAsrConfig default_openai_realtime_asr_config();
VolcengineAsrConfig default_volcengine_asr_config();
MimoAsrConfig default_mimo_asr_config();

}  // namespace orvane::config
