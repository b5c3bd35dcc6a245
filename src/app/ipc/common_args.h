#pragma once
// Argument records that several command families take.
#include <optional>
#include <string>
#include <tuple>

#include "json/record_table.h"

namespace orvane::app::ipc {

struct IdArgs {
  std::string id;
  static constexpr auto fields() { return std::tuple{json::field("id", &IdArgs::id)}; }
};

struct RecordIdArgs {
  std::string record_id;
  static constexpr auto fields() { return std::tuple{json::field("recordId", &RecordIdArgs::record_id)}; }
};

struct DeviceIdArgs {
  std::string device_id;
  static constexpr auto fields() { return std::tuple{json::field("deviceId", &DeviceIdArgs::device_id)}; }
};

}  // namespace orvane::app::ipc
