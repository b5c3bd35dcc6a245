/*
 * Answers the sign-in, profile, analytics and onboarding commands by passing their arguments to
 * the account library and turning its results into command answers. Completing a login and logging
 * out first gather an AccountContext, and end with the app state's own error, before any account
 * call, when that state cannot be had. Records that come back pass through one template that
 * writes them as JSON text or lets the failure through.
 */
#include "app/ipc/account_commands.h"

#include "account/browser_login.h"
#include "account/login_callback.h"
#include "account/login_completion.h"
#include "account/telemetry/analytics.h"
#include "account/telemetry/app_identity.h"
#include "account/telemetry/onboarding_role.h"
#include "account/user_profile.h"
#include "account/wechat_login.h"
#include "core/runtime/blocking.h"
#include "state/app_state.h"

namespace orvane::app::ipc {

namespace account_commands {

// The credentials, events and runtime go in as addresses inside the app handle, so the app must
// outlive the coroutine that holds the context.
Result<account::AccountContext> account_context(const CommandCall& call) {
  auto state = call.app_state();
  if (!state) return fail(state.error());
  return account::AccountContext{(*state)->config, (*state)->auth_token, &call.app().credentials,
                                 {&call.app().events, &call.app().runtime}};
}

// The records go out with their keys in the order the front end reads them.
template <class T>
Result<Answer<T>> record_output(Result<T> record) {
  // The error leaves first, since a failed result has no record to write. T remains only in the
  // answer's type; what is sent is finished text.
  if (!record) return fail(std::move(record.error()));
  return platform::CommandOutput::json_text(json::write_compact(*record));
}

}  // namespace account_commands

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

Task<Answer<account::WechatAuthorizeResult>> wechat_get_authorize_url(CommandCall) {
  co_return account_commands::record_output(co_await account::wechat_get_authorize_url());
}

Task<Answer<account::WechatPollResult>> wechat_poll_login(CommandCall, WechatStateArgs args) {
  co_return account_commands::record_output(co_await account::wechat_poll_login(std::move(args.state)));
}

Task<Answer<account::LoginResult>> login_with_wechat_code(CommandCall call, WechatCodeArgs args) {
  auto context = account_commands::account_context(call);
  if (!context) co_return fail(context.error());
  co_return account_commands::record_output(
      co_await account::login_with_wechat_code(std::move(args.code), std::move(*context)));
}

Task<Answer<account::WechatAuthorizeResult>> google_get_authorize_url(CommandCall) {
  co_return account_commands::record_output(co_await account::google_get_authorize_url());
}

// Google's sign-in shares the WeChat argument and result types, so a change to their fields
// changes both pairs of commands.
Task<Answer<account::WechatPollResult>> google_poll_login(CommandCall, WechatStateArgs args) {
  co_return account_commands::record_output(co_await account::google_poll_login(std::move(args.state)));
}

Task<Answer<account::LoginResult>> login_with_supabase_auth_code(CommandCall call, WechatCodeArgs args) {
  auto context = account_commands::account_context(call);
  if (!context) co_return fail(context.error());
  co_return account_commands::record_output(
      co_await account::login_with_supabase_auth_code(std::move(args.code), std::move(*context)));
}

Task<Answer<account::LoginResult>> login_with_supabase_callback(CommandCall call, LoginCallbackArgs args) {
  auto context = account_commands::account_context(call);
  if (!context) co_return fail(context.error());
  // The link is passed without a move because it is needed again below; the expected state is not,
  // and is moved.
  auto login = co_await account::login_with_supabase_callback(args.callback_url, std::move(args.expected_state),
                                                              std::move(*context));
  // Comes before the result is looked at, so the link is forgotten after a refused login as well
  // as a successful one. Without a context the command has already returned and the link stays.
  call.app().deep_links.forget(args.callback_url);
  co_return account_commands::record_output(std::move(login));
}

Task<Answer<config::UserProfile>> fetch_user_profile(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  // Only the token store is needed, so no full context is built. The local `state` shares
  // ownership of the app state and keeps it alive across the wait.
  co_return account_commands::record_output(co_await account::fetch_user_profile(*(*state)->auth_token));
}

Task<void> logout(CommandCall call) {
  auto context = account_commands::account_context(call);
  if (!context) co_return fail(context.error());
  co_await account::logout(std::move(*context));
  co_return Result<void>();
}

Task<std::optional<std::string>> get_user_id(CommandCall) {
  // Loading or creating the identity goes through spawn_blocking, so it does not hold up the
  // thread that runs this coroutine.
  auto lookup = [] { return account::load_or_create_app_identity(); };
  co_return co_await core::runtime::spawn_blocking(std::move(lookup));
}

Task<void> send_analytics_event(CommandCall call, AnalyticsEventArgs args) {
  // Not awaited: the event is handed over and the command answers success whatever becomes of it.
  account::track_analytics_event({&call.app().events, &call.app().runtime}, std::move(args.event_name),
                                 std::move(args.extra));
  co_return Result<void>();
}

Task<void> submit_onboarding_role(CommandCall, OnboardingRoleArgs args) {
  // Filled by position, so the order must follow OnboardingRole. The detail and the locale have
  // the same type here, and swapping them would still compile.
  account::OnboardingRole role{std::move(args.role_key), std::move(args.role_detail), args.onboarding_flow_version,
                               std::move(args.system_locale)};
  co_return co_await account::submit_onboarding_role(std::move(role));
}

#pragma GCC diagnostic pop

}  // namespace orvane::app::ipc
