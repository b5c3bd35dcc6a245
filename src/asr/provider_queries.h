#pragma once
// The speech-provider table the settings pages offer, and the recognition
// languages (none are listed).
#include <nlohmann/json.hpp>

namespace orvane::asr {

nlohmann::json get_available_asr_providers();
nlohmann::json get_available_recognition_languages();

}  // namespace orvane::asr
