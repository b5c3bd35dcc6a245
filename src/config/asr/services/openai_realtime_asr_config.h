#pragma once
// The settings of OpenAI's real-time transcription.
#include "config/asr/default_models.h"
#include "config/asr/services/asr_service_names.h"

namespace orvane::config {

struct OpenAiRealtimeAsrService {
  static constexpr const char* type_name = "OpenAiRealtimeAsrConfig";
  static constexpr auto default_model = &default_openai_realtime_asr_model;
};

// What the speech section holds when the service's key is missing.
OpenAiRealtimeAsrConfig default_openai_realtime_asr_config();

}  // namespace orvane::config
