/*
 * Each record holds one string and ties it in fields() to the camelCase key of the payload, so a
 * member can be renamed here without changing what the page sends.
 */
#pragma once
// Argument records that several command families take.
#include <optional>
#include <string>
#include <tuple>

#include "app/ipc/typed_command.h"

namespace orvane::app::ipc {

struct IdArgs {
  std::string id;
  static constexpr auto fields() { return std::tuple{arg_field("id", &IdArgs::id)}; }
};

struct RecordIdArgs {
  std::string record_id;
  static constexpr auto fields() { return std::tuple{arg_field("recordId", &RecordIdArgs::record_id)}; }
};

struct DeviceIdArgs {
  std::string device_id;
  static constexpr auto fields() { return std::tuple{arg_field("deviceId", &DeviceIdArgs::device_id)}; }
};

}  // namespace orvane::app::ipc
