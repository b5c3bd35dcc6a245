/*
 * Turns each Codex command into a request and hands it to the Codex layer. Every command goes
 * through command_request, which gathers the sign-in mode, configuration folder, network settings
 * and probe limit, and stops with its error before any Codex work begins. The two runtime checks
 * go on through the process-wide readiness cache, while the others await their own Codex operation
 * directly. Sign-in also passes a callback that reports its start to the front end as an event.
 */
#include "app/ipc/codex_commands.h"

#include "agent/codex/codex_account.h"
#include "agent/codex/codex_model_test.h"
#include "agent/codex/codex_readiness.h"
#include "ai/provider_resolution.h"
#include "core/config_dir.h"
#include "core/events.h"
#include "json/read_write.h"
#include "state/app_state.h"

namespace orvane::app::ipc {

namespace codex_commands {

namespace codex = agent::codex;

// The sign-in mode, the configuration folder and the network settings (copied
// out under the configuration lock, which no wait holds).
Result<codex::CodexCommandRequest> command_request(const CommandCall& call, const std::optional<std::string>& auth_mode) {
  // The folder is resolved before the state, so when both are unavailable the caller sees the
  // folder's error.
  auto dir = core::app_config_dir();
  if (!dir) return fail(dir.error());
  auto state = call.app_state();
  if (!state) return fail(state.error());
  // with() hands out the live configuration just for the length of the lambda, so the lambda
  // returns finished settings and not a reference into it.
  auto network = (*state)->config->with(
      [](const config::AppConfig& config) { return ai::resolve_codex_network_settings(config); });
  return codex::CodexCommandRequest{.mode = codex::normalize_codex_auth_mode(auth_mode),
                                    .config_dir = std::move(*dir),
                                    .network = std::move(network),
                                    .probe_limit = codex::kProbeTimeLimit};
}

// Takes the call and the mode by reference, so a caller has to await it while its own frame still
// holds both, as the two commands below do by awaiting at once.
Task<codex::CodexAvailability> readiness(CommandCall& call, const std::optional<std::string>& auth_mode, bool force) {
  auto request = command_request(call, auth_mode);
  if (!request) co_return fail(request.error());
  // Filled by position: mode, folder, network, limit. Reordering the fields of
  // CodexReadinessRequest means changing this line too.
  codex::CodexReadinessRequest readiness{request->mode, request->config_dir, request->network, request->probe_limit};
  co_return co_await codex::process_codex_readiness_cache().readiness(std::move(readiness), force);
}

}  // namespace codex_commands

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

Task<agent::codex::CodexAvailability> check_local_codex_runtime(CommandCall call, CodexAuthModeArgs args) {
  co_return co_await codex_commands::readiness(call, args.auth_mode, false);
}

// Differs from check_local_codex_runtime just in passing force as true to the readiness cache.
Task<agent::codex::CodexAvailability> start_local_codex_runtime_probe(CommandCall call, CodexAuthModeArgs args) {
  co_return co_await codex_commands::readiness(call, args.auth_mode, true);
}

Task<void> test_local_codex_model(CommandCall call, CodexModelTestArgs args) {
  auto request = codex_commands::command_request(call, args.auth_mode);
  if (!request) co_return fail(request.error());
  co_return co_await agent::codex::test_local_codex_model(std::move(*request), std::move(args.model),
                                                          std::move(args.reasoning_effort));
}

Task<agent::codex::CodexAccountStatus> get_local_codex_account(CommandCall call, CodexAuthModeArgs args) {
  auto request = codex_commands::command_request(call, args.auth_mode);
  if (!request) co_return fail(request.error());
  co_return co_await agent::codex::get_local_codex_account(std::move(*request));
}

Task<agent::codex::CodexRateLimitsResult> get_local_codex_rate_limits(CommandCall call, CodexAuthModeArgs args) {
  auto request = codex_commands::command_request(call, args.auth_mode);
  if (!request) co_return fail(request.error());
  co_return co_await agent::codex::get_local_codex_rate_limits(std::move(*request));
}

Task<agent::codex::CodexLoginResult> start_local_codex_login(CommandCall call, CodexAuthModeArgs args) {
  auto request = codex_commands::command_request(call, args.auth_mode);
  if (!request) co_return fail(request.error());
  // The callback keeps a pointer to the application's event bus, not a reference to the call, so
  // it does not depend on this coroutine's parameters. The bus must outlive the sign-in.
  core::EventBus* events = &call.app().events;
  // Handed to the sign-in to announce its start; the command's own answer comes later, when the
  // awaited sign-in returns. A failed emit is ignored and does not end the sign-in.
  std::function<void(const agent::codex::CodexLoginStart&)> announce = [events](const auto& start) {
    (void)core::emit_event_json(*events, "local-codex-login-started", json::write_value(start));
  };
  co_return co_await agent::codex::start_local_codex_login(std::move(*request), std::move(announce));
}

Task<agent::codex::CodexAccountStatus> logout_local_codex(CommandCall call, CodexAuthModeArgs args) {
  auto request = codex_commands::command_request(call, args.auth_mode);
  if (!request) co_return fail(request.error());
  co_return co_await agent::codex::logout_local_codex(std::move(*request));
}

#pragma GCC diagnostic pop

}  // namespace orvane::app::ipc
