#pragma once
// The configuration commands of the front end, as plain functions: the
// command table decodes the arguments, calls these and encodes the result.
// config.json on disk is the source of truth for reads: every read loads the
// file again and refreshes the live configuration from it.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/app_config.h"
#include "config/sections/network_proxy_validation.h"
#include "config/store/live_config.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::config {

// The body of both read commands, under the configuration operation lock.
// `config_was_loaded`: the file state was Loaded when the command started.
Result<AppConfig> load_config_for_frontend(bool config_was_loaded, bool config_ever_loaded, LiveConfig& live);

Result<AppConfig> get_config(LiveConfig& live);

struct BootstrapConfig {
  AppConfig config;
  bool requires_restart = false;  // start-up ran without a usable configuration
};
// `startup_config_ready`: config.json was loaded when setup ran.
Result<BootstrapConfig> get_bootstrap_config(LiveConfig& live, bool startup_config_ready);
// {"config": ..., "requiresRestart": ...}
json::Value bootstrap_config_value(const BootstrapConfig& bootstrap);

struct MergedConfig {
  AppConfig previous;
  AppConfig merged;  // already on disk and live
};
// The first step of the front end's save: reconciles the incoming
// configuration with the live one, checks it, writes it with the guarded save
// and puts it into the live configuration. `check_proxy` builds the HTTP clients a changed
// network section would need. With `read_by_page`, the configuration the page
// read, only the page's own changes are taken (config_page_merge.h).
Result<MergedConfig> merge_incoming_config(AppConfig incoming, std::string_view source, LiveConfig& live,
                                           const ProxyClientBuildCheck& check_proxy,
                                           const std::optional<AppConfig>& read_by_page = std::nullopt);

// Logs "[FrontendConfig] source=... event=..." with both labels cleaned.
void log_frontend_config_event(std::string_view source, std::string_view event);

// False only when the correction switch is explicitly off.
bool check_ai_correction_status(const LiveConfig& live);

}  // namespace orvane::config
