#pragma once
// The settings of Aliyun's speech service (provider id "aliyun_qwen").
#include "config/asr/default_models.h"
#include "config/asr/services/asr_service_names.h"

namespace orvane::config {

struct AliyunAsrService {
  static constexpr const char* type_name = "AliyunAsrConfig";
  static constexpr auto default_model = &default_aliyun_asr_model;
};

// What the speech section holds when the service's key is missing.
AliyunAsrConfig default_aliyun_asr_config();

}  // namespace orvane::config
