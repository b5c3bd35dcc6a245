// Volcengine's speech service, reached with an API key, an Agent Plan key or
// an App ID with an Access Token.
#include "asr/cloud/volcengine/volcengine_credentials.h"
#include "asr/provider_entries.h"

namespace orvane::asr {

namespace {

// One message whatever the auth mode; the narrower ones come from the
// credential resolution itself, which the clients use.
std::optional<std::string> missing_settings(const config::AsrConfig& asr, std::string_view) {
  if (cloud::volcengine_asr_credentials_ok(asr.volcengine)) return std::nullopt;
  return "请先配置火山引擎 API Key 或 App ID + Access Token";
}

}  // namespace

constinit const SpeechProvider volcengine_speech_provider{
    .name = "volcengine",
    .id = "volcengine",
    .missing_settings = &missing_settings,
    .streams_with = &streams_always,
};

}  // namespace orvane::asr
