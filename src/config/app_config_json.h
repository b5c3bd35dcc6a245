#pragma once
// The codec of config.json's root, compiled once in app_config_json.cpp beside
// its field table.
#include "config/app_config.h"
#include "json/read_write.h"
#include "json/record_codec.h"

namespace orvane::json {

template <>
struct Codec<config::AppConfig> : RecordCodec<config::AppConfig> {};
extern template struct RecordCodec<config::AppConfig>;

}  // namespace orvane::json
