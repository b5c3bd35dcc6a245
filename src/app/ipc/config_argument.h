#pragma once
// A whole configuration passed to a command (the page's edited settings),
// read leniently in its config.json form; a malformed one fails with the
// dispatcher's wording: invalid args `config` for command `save_config`: ...
#include <optional>
#include <string_view>

#include "app/ipc/command_call.h"
#include "config/app_config.h"
#include "core/result.h"

namespace orvane::app::ipc {

Result<config::AppConfig> app_config_arg(const CommandCall& call, std::string_view key);
// A missing key and null both leave it absent.
Result<std::optional<config::AppConfig>> optional_app_config_arg(const CommandCall& call, std::string_view key);

}  // namespace orvane::app::ipc
