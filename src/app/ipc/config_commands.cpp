/*
 * Answers the configuration commands by handing the work to the config and net functions. Bodies
 * that need managed state take it from the call first and answer with the lookup's error when that
 * fails. Reading, saving and repairing go through spawn_blocking, so file work stays off the
 * coroutine's own thread. A save continues after its merge: a changed proxy setting is applied
 * first, then the input settings, and a proxy failure returns before the input step.
 */
#include "app/ipc/config_commands.h"

#include "app/ipc/config_argument.h"
#include "app/startup/input_startup.h"
#include "app/startup/managed_startup_states.h"
#include "config/app_config_json.h"
#include "config/config_writer.h"
#include "config/hotkey/hotkey_config.h"
#include "config/secure_storage/token_store.h"
#include "config/store/config_backups.h"
#include "config/store/config_commands.h"
#include "core/runtime/blocking.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "recording/recording_state.h"

namespace orvane::app::ipc {

namespace {


}  // namespace

Task<Answer<config::AppConfig>> get_config(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  // The job holds its own copy of the config handle, and the configuration behind it is read when
  // the job runs, not when the command arrives.
  auto read = [live = (*state)->config] { return config::get_config(*live); };
  auto config = co_await core::runtime::spawn_blocking(std::move(read));
  if (!config) co_return fail(config.error());
  co_return config::serialize_app_config_value(*config);
}

Task<Answer<BootstrapConfig>> get_bootstrap_config(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto startup = call.managed(&ManagedStates::startup_config_ready, "startup");
  if (!startup) co_return fail(startup.error());
  // Here ready is taken before the job is queued, while the live configuration is read once it
  // runs.
  auto read = [live = (*state)->config, ready = (*startup)->value] { return config::get_bootstrap_config(*live, ready); };
  auto bootstrap = co_await core::runtime::spawn_blocking(std::move(read));
  if (!bootstrap) co_return fail(bootstrap.error());
  co_return config::bootstrap_config_value(*bootstrap);
}

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
Task<void> save_config(CommandCall call, SaveConfigArgs args) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  std::optional<config::AppConfig> base;
  if (args.base) base = std::move(args.base->config);
  // The lambda is mutable because it moves the incoming configuration into the merge, so it can
  // run just once. A call without a source is labelled frontend.save_config; an empty source stays
  // an empty label.
  auto save = [live = (*state)->config, incoming = std::move(args.config.config), base = std::move(base),
               label = args.source.value_or("frontend.save_config")]() mutable {
    return config::merge_incoming_config(std::move(incoming), label, *live, net::check_proxy_client_build, base);
  };
  auto merged = co_await core::runtime::spawn_blocking(std::move(save));
  if (!merged) co_return fail(merged.error());
  // The save stands whatever fails below; the first failure is the answer.
  if (merged->previous.network != merged->merged.network) {
    if (auto applied = net::apply_proxy_settings(merged->merged.network); !applied)
      co_return fail(fmt::format("网络代理配置应用失败: {}", applied.error()));
  }
  // Without input (a build or test that registered none) there is no monitor to bring in line.
  if (auto input = call.app().states.input.get()) {
    // Both configurations are moved out here, so the comparison of their network settings has to
    // come before this step.
    auto applied = co_await apply_saved_input_settings(std::move(input), std::move(merged->previous),
                                                       std::move(merged->merged));
    if (!applied) co_return fail(applied.error());
  }
  co_return Result<void>();
}

Task<void> validate_hotkey_config(CommandCall, HotkeyCheckArgs args) {
  // The test is the reverse of a Result's: a returned message means the hotkeys are rejected, and
  // nothing returned means they pass.
  if (auto message = config::hotkey_config_errors(args.config.config.hotkeys)) co_return fail(std::move(*message));
  co_return Result<void>();
}
#pragma GCC diagnostic pop

Task<void> log_frontend_config_event(CommandCall, ConfigEventArgs args) {
  config::log_frontend_config_event(args.source, args.event);
  co_return Result<void>();
}

Task<bool> check_ai_correction_status(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  co_return config::check_ai_correction_status(*(*state)->config);
}

// Returning a Result instead of a Task makes this a sync command: it runs inside the dispatch call
// on the main thread and must not block.
Result<std::string> get_last_trigger_source(CommandCall& call) {
  auto state = call.recording_state();
  if (!state) return fail(state.error());
  return (*state)->last_trigger_source();
}

Task<std::string> repair_config(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  // Reads, replaces and backs up config.json, and may reach the credential store.
  auto repair = [state = *state, &credentials = call.app().credentials]() -> Result<std::string> {
    auto outcome = config::repair_config_file();
    if (!outcome) return fail(outcome.error());
    // A failed repair has already returned, so the session survives it. The outcome already_valid
    // keeps the session too; any other outcome clears the state's token and then deletes the
    // stored one.
    if (*outcome != config::ConfigRepairOutcome::already_valid) {
      state->auth_token->clear();
      config::delete_auth_token(credentials);
      log::info("orvane_desktop_lib::auth", "[Auth] Cleared session after user-requested config repair");
    }
    return std::string(config::config_repair_outcome_name(*outcome));
  };
  co_return co_await core::runtime::spawn_blocking(std::move(repair));
}

Result<bool> refresh_http_client(CommandCall&) { return net::refresh_http_client(); }

// The trailing true marks requiresRestart as optional. The answer itself is written by
// config::bootstrap_config_value, so a key changed there must be changed here as well, or the
// page's type no longer fits the JSON.
boundary::Shape bootstrap_config_shape() {
  return boundary::object({{"config", boundary::shape<config::AppConfig>()},
                           {"requiresRestart", boundary::shape<bool>(), true}});
}

}  // namespace orvane::app::ipc
