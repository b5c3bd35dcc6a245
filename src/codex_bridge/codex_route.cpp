/*
 * Carries one Codex turn from finding the program to stopping the child. Each step needs the
 * result of the one before, and a failure before the child runs returns at once. Once the child is
 * up, a result, an error and a cancel all lead to the same kill.
 */
#include "codex_bridge/codex_route.h"

#include <utility>

#include "agent/codex/codex_app_server.h"
#include "agent/codex/codex_user_config.h"
#include "agent/codex/codex_wait.h"
#include "codex_bridge/codex_chat_turn.h"
#include "codex_bridge/codex_turn_loop.h"
#include "agent_records/log_target.h"
#include "core/runtime/blocking.h"
#include "log/log.h"
#include "net/error_redaction.h"

namespace orvane::agent::codex {

boost::asio::awaitable<std::optional<Result<CodexTurnOutcome>>> run_codex_route(CodexRoute route,
                                                                                CodexRunState& state) {
  auto runtime = co_await ensure_codex_runtime(route.probe_limit);
  if (!runtime) co_return fail(runtime.error());
  auto prepared = co_await core::runtime::spawn_blocking(std::move(route.prepare));
  if (!prepared) co_return fail(prepared.error());
  // Held before the child, so the folder goes after it.
  const std::shared_ptr<IsolatedCodexHome> workspace = std::move(prepared->workspace);
  prepared->launch.program = runtime->path;
  route.turn.working_dir = std::move(prepared->working_dir);
  auto session = co_await start_codex_app_server(std::move(prepared->launch));
  if (!session) co_return fail(std::string(kCodexLaunchFailed));

  auto serve = [&]() -> boost::asio::awaitable<Result<CodexTurnOutcome>> {
    auto ids = co_await start_codex_turn(*session, state, route.turn);
    if (!ids) co_return fail(ids.error());
    co_return co_await run_codex_turn_loop(*session, state, ids->thread_id, ids->turn_id, route.text_sink);
  };
  std::optional<Result<CodexTurnOutcome>> served;
  // When the flag wins, served stays empty, and the caller receives none instead of an error.
  if (route.cancel) {
    served = co_await core::runtime::until_set(*route.cancel, serve());
  } else {
    served = co_await serve();
  }
  // Must precede the error returns below, or a failed turn would leave by a path that skips the
  // explicit stop.
  co_await kill_codex_app_server(*session);
  if (served && !*served) {
    log::warn(kLogTarget, "[CodexRuntime] Local Codex turn failed: {}", net::redact_provider_error(served->error()));
    // Setup failures reach the user in their own words; other errors go redacted to the log and
    // are replaced by a general text.
    if (is_codex_setup_failure(served->error())) co_return fail(served->error());
    co_return fail(with_codex_notice(kCodexTurnFailed, state.retry_notice));
  }
  co_return served;
}

}  // namespace orvane::agent::codex
