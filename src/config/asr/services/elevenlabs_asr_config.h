#pragma once
// The settings of ElevenLabs' speech service.
#include "config/asr/default_models.h"
#include "config/asr/services/asr_service_names.h"

namespace orvane::config {

struct ElevenLabsAsrService {
  static constexpr const char* type_name = "ElevenLabsAsrConfig";
  static constexpr auto default_model = &default_elevenlabs_asr_model;
};

// What the speech section holds when the service's key is missing.
ElevenLabsAsrConfig default_elevenlabs_asr_config();

}  // namespace orvane::config
