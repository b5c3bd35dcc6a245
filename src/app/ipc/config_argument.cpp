#include "app/ipc/config_argument.h"

#include <fmt/format.h>

#include "config/app_config_reader.h"

namespace orvane::app::ipc {

namespace {

Result<config::AppConfig> read_config(const CommandCall& call, std::string_view key, const nlohmann::json& value) {
  auto config = config::read_app_config_value(value);
  if (!config) return fail(fmt::format("invalid args `{}` for command `{}`: {}", key, call.command(), config.error()));
  return config;
}

}  // namespace

Result<config::AppConfig> app_config_arg(const CommandCall& call, std::string_view key) {
  auto value = call.arg<nlohmann::json>(key);
  if (!value) return fail(value.error());
  return read_config(call, key, *value);
}

Result<std::optional<config::AppConfig>> optional_app_config_arg(const CommandCall& call, std::string_view key) {
  auto value = call.optional_arg<nlohmann::json>(key);
  if (!value) return fail(value.error());
  if (!*value) return std::optional<config::AppConfig>();
  auto config = read_config(call, key, **value);
  if (!config) return fail(config.error());
  return std::optional<config::AppConfig>(std::move(*config));
}

}  // namespace orvane::app::ipc
