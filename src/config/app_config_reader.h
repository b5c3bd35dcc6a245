#pragma once
// Readers of a whole configuration. All three accept the same keys, types and
// defaults and give the same messages; the text reader adds " at line L
// column C" and, meeting keys in document order, also refuses a key written
// twice. They never return a partly read record and log nothing.
#include <string_view>

#include "config/app_config.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::config {

// config.json as read from disk (its text or raw bytes; strings must be UTF-8).
Result<AppConfig> parse_app_config(std::string_view document);
// The `config` argument of a command; the value is left as it was.
Result<AppConfig> read_app_config_value(const json::Value& value);
// A configuration edited as a value and handed back; the value is consumed.
Result<AppConfig> read_app_config_owned_value(json::Value&& value);

}  // namespace orvane::config
