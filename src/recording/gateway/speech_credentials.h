#pragma once
// Whether the configured speech provider can run: a cloud service's
// settings (the speech-provider registry's rule), or the local model's files
// for the device service and for any id no service answers to.
#include "config/app_config.h"

namespace orvane::recording {

bool speech_credentials_present(const config::AppConfig& config, bool local_model_present);

}  // namespace orvane::recording
