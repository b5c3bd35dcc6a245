/*
 * Gates both ways of writing config.json on the recorded file state. A permitted write goes to
 * disk first, then marks the state loaded and audits the change, so a failed write leaves the
 * state and the audit log as they were. Neither function takes the configuration operation lock
 * itself.
 */
#include "config/store/config_guard.h"

#include "config/store/config_file_state.h"
#include "config/store/config_summary.h"
#include "core/config_dir.h"
#include "log/log.h"

namespace orvane::config {

Result<FirstRunOutcome> create_default_config_file(const AppConfig& config) {
  if (config_ever_loaded() || config_file_state().kind != ConfigFileState::Kind::missing)
    return fail("Refusing first-run config creation unless the config is missing and has never loaded");
  auto dir = core::app_config_dir();
  if (!dir) return fail(dir.error());
  auto staged = write_config_atomically(*dir / "config.json", config);
  if (!staged) return fail(staged.error());
  // The state check above cannot see a file created since; the no-replace commit settles that case
  // by returning already_exists, and state and audit stay untouched.
  auto outcome = commit_config_without_replacing(std::move(*staged));
  if (!outcome) return fail(outcome.error());
  if (*outcome == FirstRunOutcome::created) {
    mark_config_loaded();
    audit_config_change("startup.default_create", nullptr, config);
  }
  return *outcome;
}

Result<void> guard_config_overwrite(std::string_view source, const AppConfig* previous, const AppConfig& config) {
  const ConfigFileState state = config_file_state();
  const auto refuse = [&](std::string_view reason, std::string message) -> Result<void> {
    log::warn(kConfigLogTarget, "[ConfigFile] source={} file=config.json action=write_blocked reason={}",
              sanitize_log_label(source), reason);
    return fail(std::move(message));
  };
  switch (state.kind) {
    case ConfigFileState::Kind::not_ready:
      return refuse("not_ready", "配置尚未加载完成，已阻止保存");
    case ConfigFileState::Kind::missing:
      return refuse("missing", "配置文件不存在，已阻止业务配置覆盖");
    case ConfigFileState::Kind::invalid:
      // The label recorded with the failure, such as "invalid_json", serves as the logged reason
      // and ends the user's message.
      return refuse(state.label, "配置文件异常，已阻止覆盖现有配置: " + state.label);
    case ConfigFileState::Kind::loaded:
      break;
  }
  if (auto written = write_config_file(config); !written) return written;
  mark_config_loaded();
  audit_config_change(source, previous, config);
  return {};
}

}  // namespace orvane::config
