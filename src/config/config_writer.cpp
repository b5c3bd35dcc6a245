#include "config/config_writer.h"

#include "config/app_config_json.h"

namespace orvane::config {

std::string serialize_app_config_pretty(const AppConfig& config) { return json::write_pretty(config); }

std::string serialize_app_config_compact(const AppConfig& config) { return json::write_compact(config); }

json::Value serialize_app_config_value(const AppConfig& config) { return json::write_value(config); }

}  // namespace orvane::config
