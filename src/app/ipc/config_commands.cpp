#include "app/ipc/config_commands.h"

#include "app/ipc/config_argument.h"
#include "app/startup/input_startup.h"
#include "app/startup/managed_startup_states.h"
#include "config/config_writer.h"
#include "config/secure_storage/token_store.h"
#include "config/store/config_backups.h"
#include "config/store/config_commands.h"
#include "core/runtime/blocking.h"
#include "log/log.h"
#include "net/http_client_set.h"

namespace orvane::app::ipc {

namespace {

using nlohmann::json;

}  // namespace

platform::CommandTask get_config(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto read = [live = (*state)->config] { return config::get_config(*live); };
  auto config = co_await core::runtime::spawn_blocking(std::move(read));
  if (!config) co_return fail(config.error());
  co_return config::serialize_app_config_value(*config);
}

platform::CommandTask get_bootstrap_config(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto startup = call.managed(&ManagedStates::startup_config_ready, "startup");
  if (!startup) co_return fail(startup.error());
  auto read = [live = (*state)->config, ready = (*startup)->value] { return config::get_bootstrap_config(*live, ready); };
  auto bootstrap = co_await core::runtime::spawn_blocking(std::move(read));
  if (!bootstrap) co_return fail(bootstrap.error());
  co_return config::bootstrap_config_value(*bootstrap);
}

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for this coroutine; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
platform::CommandTask save_config(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto incoming = app_config_arg(call, "config");
  if (!incoming) co_return fail(incoming.error());
  auto source = call.optional_arg<std::string>("source");
  if (!source) co_return fail(source.error());
  // The configuration the page read, when it says: only its own changes are saved.
  auto base = optional_app_config_arg(call, "base");
  if (!base) co_return fail(base.error());

  auto save = [live = (*state)->config, incoming = std::move(*incoming), base = std::move(*base),
               label = source->value_or("frontend.save_config")]() mutable {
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
    auto applied = co_await apply_saved_input_settings(std::move(input), std::move(merged->previous),
                                                       std::move(merged->merged));
    if (!applied) co_return fail(applied.error());
  }
  co_return json(nullptr);
}
#pragma GCC diagnostic pop

platform::CommandTask log_frontend_config_event(CommandCall call) {
  auto source = call.arg<std::string>("source");
  if (!source) co_return fail(source.error());
  auto event = call.arg<std::string>("event");
  if (!event) co_return fail(event.error());
  config::log_frontend_config_event(*source, *event);
  co_return json(nullptr);
}

platform::CommandTask check_ai_correction_status(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  co_return json(config::check_ai_correction_status(*(*state)->config));
}

Result<json> get_last_trigger_source(CommandCall& call) {
  auto state = call.app_state();
  if (!state) return fail(state.error());
  return json((*state)->last_trigger_source->get());
}

platform::CommandTask repair_config(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  // Reads, replaces and backs up config.json, and may reach the credential store.
  auto repair = [state = *state, &credentials = call.app().credentials]() -> Result<json> {
    auto outcome = config::repair_config_file();
    if (!outcome) return fail(outcome.error());
    if (*outcome != config::ConfigRepairOutcome::already_valid) {
      state->auth_token->clear();
      config::delete_auth_token(credentials);
      log::info("orvane_desktop_lib::auth", "[Auth] Cleared session after user-requested config repair");
    }
    return json(std::string(config::config_repair_outcome_name(*outcome)));
  };
  co_return co_await core::runtime::spawn_blocking(std::move(repair));
}

Result<json> refresh_http_client(CommandCall&) { return json(net::refresh_http_client()); }

}  // namespace orvane::app::ipc
