#pragma once
// Whether the configured speech provider can run: its credentials for a
// cloud service, or the local model's files for everything else.
#include "config/app_config.h"
#include "recording/recording_app.h"

namespace orvane::recording {

bool speech_credentials_present(RecordingNeighbours& neighbours, const config::AppConfig& config,
                                bool local_model_present);

}  // namespace orvane::recording
