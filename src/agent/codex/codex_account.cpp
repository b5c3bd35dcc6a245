#include "agent/codex/codex_account.h"

#include <fmt/format.h>

#include "agent/codex/codex_app_server.h"
#include "agent/codex/codex_wait.h"

namespace orvane::agent::codex {

namespace codex_account {

std::optional<std::string> string_member(const json::Value& value, std::string_view name) {
  const json::Value* member = json::find_member(value, name);
  if (member == nullptr || !member->is_string()) return std::nullopt;
  return member->get<std::string>();
}

bool bool_member(const json::Value& value, std::string_view name) {
  const json::Value* member = json::find_member(value, name);
  return member != nullptr && member->is_boolean() && member->get<bool>();
}

boost::asio::awaitable<Result<CodexAccountStatus>> read_account(CodexAppServer& session, bool refresh_token) {
  json::Value params{{"refreshToken", refresh_token}};
  auto answer = co_await codex_request(session, "account/read", std::move(params), kCodexRequestLimit);
  if (!answer) co_return fail(answer.error());
  co_return read_codex_account_status(*answer);
}

// The completion of this sign-in: the first "account/login/completed" for
// its login id (any, when the start named none), within `limit` as a whole.
boost::asio::awaitable<Result<json::Value>> wait_for_login_completion(CodexAppServer& session,
                                                                     const std::optional<std::string>& login_id,
                                                                     std::chrono::milliseconds limit) {
  CodexWait wait(limit, limit);
  for (;;) {
    auto message = co_await wait.next(session);
    if (!message) co_return fail(with_codex_notice(message.error(), wait.retry_notice()));
    const CodexMessageKind kind = classify_codex_message(*message);
    if (kind == CodexMessageKind::server_request) {
      if (auto answered = co_await answer_codex_request_by_policy(session, *message); !answered)
        co_return fail(answered.error());
      continue;
    }
    if (kind != CodexMessageKind::notification || (*message)["method"] != "account/login/completed") continue;
    const json::Value* params = json::find_member(*message, "params");
    const json::Value completion = params ? *params : json::Value();
    if (login_id && string_member(completion, "loginId") != login_id) continue;
    co_return completion;
  }
}

}  // namespace codex_account

CodexAccountStatus read_codex_account_status(const json::Value& answer) {
  CodexAccountStatus status;
  status.requires_openai_auth = codex_account::bool_member(answer, "requiresOpenaiAuth");
  const json::Value* account = json::find_member(answer, "account");
  if (account != nullptr && !account->is_null()) {
    status.signed_in = true;
    status.account_type = codex_account::string_member(*account, "type");
    status.email = codex_account::string_member(*account, "email");
    status.plan_type = codex_account::string_member(*account, "planType");
    status.message = status.email ? fmt::format("已登录 Codex：{} · {}", *status.email, status.plan_type.value_or("unknown"))
                                  : "Codex 已登录";
  } else {
    status.message = status.requires_openai_auth ? "Codex 需要授权登录" : "Codex 未登录";
  }
  return status;
}

Result<CodexLoginStart> read_codex_login_start(const json::Value& answer, CodexHomeMode mode) {
  auto type = codex_account::string_member(answer, "type");
  if (!type) return fail("Codex 登录响应缺少 type");
  return CodexLoginStart{.auth_mode = std::string(codex_home_mode_name(mode)),
                         .login_type = std::move(*type),
                         .login_id = codex_account::string_member(answer, "loginId"),
                         .auth_url = codex_account::string_member(answer, "authUrl"),
                         .verification_url = codex_account::string_member(answer, "verificationUrl"),
                         .user_code = codex_account::string_member(answer, "userCode")};
}

boost::asio::awaitable<Result<CodexAccountStatus>> get_local_codex_account(CodexCommandRequest request) {
  auto steps = [](CodexAppServer& session) { return codex_account::read_account(session, false); };
  co_return co_await run_codex_command<CodexAccountStatus>(request, steps);
}

boost::asio::awaitable<Result<CodexRateLimitsResult>> get_local_codex_rate_limits(CodexCommandRequest request) {
  auto steps = [](CodexAppServer& session) -> boost::asio::awaitable<Result<CodexRateLimitsResult>> {
    auto answer = co_await codex_request(session, "account/rateLimits/read", json::Value::object(), kCodexRequestLimit);
    if (!answer) co_return fail(answer.error());
    co_return CodexRateLimitsResult{true, std::move(*answer), "Codex 配额状态已刷新"};
  };
  co_return co_await run_codex_command<CodexRateLimitsResult>(request, steps);
}

boost::asio::awaitable<Result<CodexAccountStatus>> logout_local_codex(CodexCommandRequest request) {
  auto steps = [](CodexAppServer& session) -> boost::asio::awaitable<Result<CodexAccountStatus>> {
    auto logged_out = co_await codex_request(session, "account/logout", json::Value::object(), kCodexRequestLimit);
    if (!logged_out) co_return fail(logged_out.error());
    co_return co_await codex_account::read_account(session, false);
  };
  co_return co_await run_codex_command<CodexAccountStatus>(request, steps);
}

boost::asio::awaitable<Result<CodexLoginResult>> start_local_codex_login(
    CodexCommandRequest request, std::function<void(const CodexLoginStart&)> announce, std::chrono::milliseconds wait) {
  const CodexHomeMode mode = request.mode;
  auto steps = [mode, &announce, wait](CodexAppServer& session) -> boost::asio::awaitable<Result<CodexLoginResult>> {
    json::Value params{{"type", "chatgptDeviceCode"}};
    auto answer = co_await codex_request(session, "account/login/start", std::move(params), kCodexRequestLimit);
    if (!answer) co_return fail(answer.error());
    auto started = read_codex_login_start(*answer, mode);
    if (!started) co_return fail(started.error());
    if (announce) announce(*started);
    auto completion = co_await codex_account::wait_for_login_completion(session, started->login_id, wait);
    if (!completion) co_return fail(completion.error());
    CodexLoginResult result{.success = codex_account::bool_member(*completion, "success"),
                            .login_id = codex_account::string_member(*completion, "loginId"),
                            .error = codex_account::string_member(*completion, "error"),
                            .account = std::nullopt};
    if (result.success) {
      auto account = co_await codex_account::read_account(session, true);
      if (!account) co_return fail(account.error());
      result.account = std::move(*account);
    }
    co_return result;
  };
  co_return co_await run_codex_command<CodexLoginResult>(request, steps);
}

}  // namespace orvane::agent::codex
