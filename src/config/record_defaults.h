#pragma once
// Defaults of stored records that live beside the configuration.
#include <string>

namespace orvane::config {

// The `status` of a stored transcription record that has none.
inline std::string default_record_status() { return "success"; }

}  // namespace orvane::config
