#pragma once
// What every settings command on the Codex program runs: find and probe the
// program, start an app-server child for the sign-in mode, initialise it, run
// the command's own requests, and kill the child on every path once started.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "agent/codex/codex_app_server.h"
#include "agent/codex/codex_discovery.h"
#include "agent/codex/codex_home.h"
#include "config/ai/ai_settings.h"
#include "core/result.h"

namespace orvane::agent::codex {

struct CodexCommandRequest {
  CodexHomeMode mode = CodexHomeMode::system;
  std::filesystem::path config_dir;
  config::CodexNetworkSettings network;
  std::chrono::milliseconds probe_limit = kProbeTimeLimit;
};

// `steps(session)` returns awaitable<Result<T>>.
template <class T, class Steps>
boost::asio::awaitable<Result<T>> run_codex_command(const CodexCommandRequest& request, Steps steps) {
  auto runtime = co_await ensure_codex_runtime(request.probe_limit);
  if (!runtime) co_return fail(runtime.error());
  auto session = co_await open_codex_app_server(runtime->path, std::string(codex_home_mode_name(request.mode)),
                                                request.config_dir, request.network);
  if (!session) co_return fail(session.error());
  Result<T> outcome = fail(std::string());
  if (auto initialized = co_await initialize_codex_app_server(*session); !initialized) {
    outcome = fail(initialized.error());
  } else {
    outcome = co_await steps(*session);
  }
  co_await kill_codex_app_server(*session);
  co_return outcome;
}

}  // namespace orvane::agent::codex
