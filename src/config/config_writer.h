#pragma once
// config.json's content in its three forms. All three hold the same keys under
// the same rules; the two texts also keep the same order, while the value, like
// every JSON value, holds its keys sorted. Writing cannot fail.
#include <string>

#include "config/app_config.h"
#include "json/value.h"

namespace orvane::config {

// The file: two-space indentation, one key per line.
std::string serialize_app_config_pretty(const AppConfig& config);
// What the front end receives: no whitespace at all.
std::string serialize_app_config_compact(const AppConfig& config);
// For code that edits the configuration as data.
json::Value serialize_app_config_value(const AppConfig& config);

}  // namespace orvane::config
