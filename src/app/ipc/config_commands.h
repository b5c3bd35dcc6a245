#pragma once
// Command entries of the configuration store and the application state.
#include <optional>
#include <string>

#include "app/ipc/config_argument.h"
#include "app/ipc/typed_command.h"
#include "config/app_config_json.h"

namespace orvane::app::ipc {

struct SaveConfigArgs {
  ConfigArgument config;
  std::optional<std::string> source;  // the log label of the save
  // The configuration the page read, when it says: only its own changes are saved.
  std::optional<ConfigArgument> base;
  static constexpr auto fields() {
    return std::tuple{arg_field("config", &SaveConfigArgs::config), arg_field("source", &SaveConfigArgs::source),
                      arg_field("base", &SaveConfigArgs::base)};
  }
};
struct HotkeyCheckArgs {
  ConfigArgument config;  // only its hotkey settings are looked at
  static constexpr auto fields() { return std::tuple{arg_field("config", &HotkeyCheckArgs::config)}; }
};
struct ConfigEventArgs {
  std::string source;
  std::string event;
  static constexpr auto fields() {
    return std::tuple{arg_field("source", &ConfigEventArgs::source), arg_field("event", &ConfigEventArgs::event)};
  }
};

// { config: AppConfig, requiresRestart?: boolean }
boundary::Shape bootstrap_config_shape();
using BootstrapConfig = Shaped<bootstrap_config_shape>;

Task<Answer<config::AppConfig>> get_config(CommandCall call);
Task<Answer<BootstrapConfig>> get_bootstrap_config(CommandCall call);
// Saves the front end's configuration through the guarded save, then applies a
// changed proxy setting.
Task<void> save_config(CommandCall call, SaveConfigArgs args);
// The hotkey check of the save, answered before saving: the first problem's message.
Task<void> validate_hotkey_config(CommandCall call, HotkeyCheckArgs args);
Task<void> log_frontend_config_event(CommandCall call, ConfigEventArgs args);
Task<bool> check_ai_correction_status(CommandCall call);
Result<std::string> get_last_trigger_source(CommandCall& call);
Result<bool> refresh_http_client(CommandCall& call);
// Repairs a damaged config.json (the outcome's name); a replaced file also ends the login session.
Task<std::string> repair_config(CommandCall call);

}  // namespace orvane::app::ipc
