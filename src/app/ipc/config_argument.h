#pragma once
// A whole configuration passed to a command (the page's edited settings),
// read leniently in its config.json form; a malformed one fails with the
// dispatcher's wording: invalid args `config` for command `save_config`: ...
#include <string>

#include "config/app_config.h"
#include "core/result.h"
#include "json/type_script.h"
#include "json/value.h"

namespace orvane::app::ipc {

struct ConfigArgument {
  config::AppConfig config;
  static Result<ConfigArgument> read_argument(const ::orvane::json::Value& value);
  static std::string typescript(::orvane::json::TypeScriptDeclarations& declarations);
};

}  // namespace orvane::app::ipc
