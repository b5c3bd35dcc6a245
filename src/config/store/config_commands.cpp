/*
 * Serves the front end's requests to load and save the configuration, keeping config.json and the
 * LiveConfig in step. A load reads the file, parses and migrates it, then publishes the result; a
 * missing file is created only if no configuration was loaded before. A save merges the page's
 * edits, validates the outcome, writes it and publishes it last. Both hold the configuration
 * operation lock from start to end, and a failure at any step leaves the live value unchanged.
 */
#include "config/store/config_commands.h"

#include <mutex>

#include "config/app_config_reader.h"
#include "config/config_writer.h"
#include "config/migration/migrate_config.h"
#include "config/store/config_file_read.h"
#include "config/store/config_file_state.h"
#include "config/store/config_guard.h"
#include "config/store/config_operation_lock.h"
#include "config/store/config_page_merge.h"
#include "config/store/config_validation.h"
#include "core/config_dir.h"
#include "log/log.h"

namespace orvane::config {

namespace {

// Expects the caller to hold the operation lock. The live value is set only after parsing and
// migration, so an invalid file does not displace the configuration in use.
Result<AppConfig> load_parsed(std::string_view bytes, LiveConfig& live) {
  auto parsed = parse_app_config(bytes);
  if (!parsed) {
    record_config_parse_failure("get_config", "invalid_json");
    log::warn(kConfigLogTarget, "[Config] Failed to parse config during get_config: {}", parsed.error());
    return fail("CONFIG_INVALID");
  }
  AppConfig config = migrate_config(std::move(*parsed));
  // The returned state is the one before this read, so the line is logged only when the file
  // recovers from being invalid.
  if (mark_config_read_ok().kind == ConfigFileState::Kind::invalid)
    log::info(kConfigLogTarget, "[ConfigFile] source={} file=config.json action=read_ok previous=invalid",
              sanitize_log_label("get_config"));
  live.set(config);
  return config;
}

Result<AppConfig> create_missing_config(const std::filesystem::path& path, LiveConfig& live) {
  mark_config_missing("get_config", "create_default");
  AppConfig defaults = default_app_config();
  auto created = create_default_config_file(defaults);
  if (!created) {
    log::error(kConfigLogTarget, "[Config] Failed to create missing config: {}", created.error());
    return fail("无法创建配置文件，请检查应用数据目录权限后重试");
  }
  // Any other outcome means the defaults were not written by this call, so the file now present is
  // read and takes precedence over them.
  if (*created == FirstRunOutcome::created) {
    live.set(defaults);
    return defaults;
  }
  auto bytes = read_config_text(path);
  if (!bytes) {
    record_config_parse_failure("get_config.concurrent_create", "read_failed");
    return fail("Failed to read config file: " + bytes.error().text);
  }
  return load_parsed(*bytes, live);
}

// An absent section differs from a present one even if both fields of the latter are absent. That
// costs an extra proxy check, although both parse to the automatic mode.
bool network_changed(const AppConfig& a, const AppConfig& b) {
  if (a.network.has_value() != b.network.has_value()) return true;
  return a.network && (a.network->proxy_mode != b.network->proxy_mode || a.network->proxy_url != b.network->proxy_url);
}

}  // namespace

Result<AppConfig> load_config_for_frontend(bool config_was_loaded, bool ever_loaded, LiveConfig& live) {
  std::lock_guard operation(config_operation_lock());
  auto dir = core::app_config_dir();
  if (!dir) return fail(dir.error());
  const std::filesystem::path path = *dir / "config.json";

  auto bytes = read_config_text(path);
  // Only a file that does not exist may lead to defaults. Other read errors are reported further
  // down, so an existing but unreadable file is not replaced.
  if (!bytes && bytes.error().not_found) {
    // Once a configuration was loaded, a missing file is an error: creating defaults now would
    // silently discard the user's settings.
    if (config_was_loaded || ever_loaded) {
      mark_config_missing("get_config", "missing_after_ready");
      return fail("配置文件在应用运行期间丢失，请恢复文件或重启应用");
    }
    return create_missing_config(path, live);
  }
  if (!bytes) {
    record_config_parse_failure("get_config", "read_failed");
    return fail("Failed to read config file: " + bytes.error().text);
  }
  return load_parsed(*bytes, live);
}

Result<AppConfig> get_config(LiveConfig& live) {
  // Taken before the load, which updates the file state itself.
  const bool was_loaded = config_file_state().kind == ConfigFileState::Kind::loaded;
  return load_config_for_frontend(was_loaded, config_ever_loaded(), live);
}

Result<BootstrapConfig> get_bootstrap_config(LiveConfig& live, bool startup_config_ready) {
  auto config = get_config(live);
  if (!config) return fail(config.error());
  // A restart is required exactly when the start-up configuration was not ready.
  return BootstrapConfig{std::move(*config), !startup_config_ready};
}

json::Value bootstrap_config_value(const BootstrapConfig& bootstrap) {
  return json::Value{{"config", serialize_app_config_value(bootstrap.config)},
                     {"requiresRestart", bootstrap.requires_restart}};
}

Result<MergedConfig> merge_incoming_config(AppConfig incoming, std::string_view source, LiveConfig& live,
                                           const ProxyClientBuildCheck& check_proxy,
                                           const std::optional<AppConfig>& read_by_page) {
  std::lock_guard operation(config_operation_lock());
  // Read under the lock, so it is the state that the merge, the checks and the write all refer to.
  AppConfig previous = live.get();
  // With the page's own snapshot, its edits are applied on top of the current configuration;
  // without one, incoming is taken whole. The checks below therefore see the merged result.
  if (read_by_page) {
    auto edited = apply_page_edits(*read_by_page, incoming, previous);
    if (!edited) return fail(edited.error());
    incoming = std::move(*edited);
  }
  if (auto checked = check_saved_config(incoming, previous); !checked) return fail(checked.error());
  // The check builds two HTTP clients, so it runs only when the proxy fields differ.
  if (network_changed(incoming, previous)) {
    if (auto proxy = validate_network_proxy_config(incoming.network, check_proxy); !proxy)
      return fail("网络代理配置无效: " + proxy.error());
  }
  if (auto saved = guard_config_overwrite(source, &previous, incoming); !saved) return fail(saved.error());
  // Published only after the write succeeded, and before incoming is moved into the result.
  live.set(incoming);
  return MergedConfig{std::move(previous), std::move(incoming)};
}

void log_frontend_config_event(std::string_view source, std::string_view event) {
  // Tested first so that the labels are not sanitized for a line that would be dropped.
  if (!log::enabled(log::Level::warn, kConfigLogTarget)) return;
  log::warn(kConfigLogTarget, "[FrontendConfig] source={} event={}", sanitize_log_label(source),
            sanitize_log_label(event));
}

bool check_ai_correction_status(const LiveConfig& live) {
  // An absent setting counts as enabled.
  return live.get().legacy_ai_correction.enable_ai_correction.value_or(true);
}

}  // namespace orvane::config
