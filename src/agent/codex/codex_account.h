#pragma once
// The account commands of the settings page on the Codex program: its
// account, its rate limits, the device-code sign-in and the sign-out. Each
// call starts its own app-server child (after finding and probing the
// program), initialises it, sends its requests and kills it on every path.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <filesystem>
#include <functional>

#include "agent/codex/codex_command_frame.h"
#include "agent/codex/codex_records.h"
#include "config/ai/ai_settings.h"
#include "core/result.h"

namespace orvane::agent::codex {

// A sign-in is typed by the user in a browser meanwhile: the app-server may
// stay silent for minutes.
inline constexpr std::chrono::minutes kCodexLoginWait{15};

CodexAccountStatus read_codex_account_status(const json::Value& answer);
Result<CodexLoginStart> read_codex_login_start(const json::Value& answer, CodexHomeMode mode);

boost::asio::awaitable<Result<CodexAccountStatus>> get_local_codex_account(CodexCommandRequest request);
boost::asio::awaitable<Result<CodexRateLimitsResult>> get_local_codex_rate_limits(CodexCommandRequest request);
boost::asio::awaitable<Result<CodexAccountStatus>> logout_local_codex(CodexCommandRequest request);
// `announce` receives the sign-in's address and code while the call waits for
// the app-server's completion, which must come within `wait` as a whole.
boost::asio::awaitable<Result<CodexLoginResult>> start_local_codex_login(
    CodexCommandRequest request, std::function<void(const CodexLoginStart&)> announce,
    std::chrono::milliseconds wait = kCodexLoginWait);

}  // namespace orvane::agent::codex
