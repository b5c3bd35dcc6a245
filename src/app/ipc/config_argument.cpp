/*
 * Fits the configuration's own lenient reader and TypeScript description to the two static
 * functions an argument type provides; a read error is passed on with its text unchanged.
 */
#include "app/ipc/config_argument.h"

#include "config/app_config_json.h"
#include "config/app_config_reader.h"

namespace orvane::app::ipc {

Result<ConfigArgument> ConfigArgument::read_argument(const json::Value& value) {
  auto config = config::read_app_config_value(value);
  if (!config) return fail(config.error());
  return ConfigArgument{std::move(*config)};
}

std::string ConfigArgument::typescript(json::TypeScriptDeclarations& declarations) {
  return json::typescript_type<config::AppConfig>(declarations);
}

}  // namespace orvane::app::ipc
