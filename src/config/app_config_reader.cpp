#include "config/app_config_reader.h"

#include <utility>

#include "config/app_config_json.h"

namespace orvane::config {

Result<AppConfig> parse_app_config(std::string_view document) { return json::read_text<AppConfig>(document); }

Result<AppConfig> read_app_config_value(const json::Value& value) { return json::read_value<AppConfig>(value); }

Result<AppConfig> read_app_config_owned_value(json::Value&& value) {
  const json::Value owned = std::move(value);
  return json::read_value<AppConfig>(owned);
}

}  // namespace orvane::config
