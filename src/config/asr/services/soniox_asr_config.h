#pragma once
// The settings of Soniox's real-time speech service.
#include "config/asr/default_models.h"
#include "config/asr/services/asr_service_names.h"

namespace orvane::config {

struct SonioxAsrService {
  static constexpr const char* type_name = "SonioxAsrConfig";
  static constexpr auto default_model = &default_soniox_asr_model;
};

// What the speech section holds when the service's key is missing.
SonioxAsrConfig default_soniox_asr_config();

}  // namespace orvane::config
