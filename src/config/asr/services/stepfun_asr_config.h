#pragma once
// The settings of StepFun's speech service.
#include "config/asr/default_models.h"
#include "config/asr/services/asr_service_names.h"

namespace orvane::config {

struct StepFunAsrService {
  static constexpr const char* type_name = "StepFunAsrConfig";
  static constexpr auto default_model = &default_stepfun_asr_model;
};

// What the speech section holds when the service's key is missing.
StepFunAsrConfig default_stepfun_asr_config();

}  // namespace orvane::config
