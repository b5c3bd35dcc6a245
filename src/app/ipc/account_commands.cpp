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

Result<account::AccountContext> account_context(const CommandCall& call) {
  auto state = call.app_state();
  if (!state) return fail(state.error());
  return account::AccountContext{(*state)->config, (*state)->auth_token, &call.app().credentials,
                                 &call.app().runtime, &call.app().events};
}

// The records go out with their keys in the order the front end reads them.
template <class T>
Result<platform::CommandOutput> record_output(Result<T> record) {
  if (!record) return fail(std::move(record.error()));
  return platform::CommandOutput::json_text(json::write_compact(*record));
}

}  // namespace account_commands

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

platform::CommandTask wechat_get_authorize_url(CommandCall) {
  co_return account_commands::record_output(co_await account::wechat_get_authorize_url());
}

platform::CommandTask wechat_poll_login(CommandCall call) {
  auto state = call.arg<std::string>("state");
  if (!state) co_return fail(state.error());
  co_return account_commands::record_output(co_await account::wechat_poll_login(std::move(*state)));
}

platform::CommandTask login_with_wechat_code(CommandCall call) {
  auto code = call.arg<std::string>("code");
  if (!code) co_return fail(code.error());
  auto context = account_commands::account_context(call);
  if (!context) co_return fail(context.error());
  co_return account_commands::record_output(
      co_await account::login_with_wechat_code(std::move(*code), std::move(*context)));
}

platform::CommandTask google_get_authorize_url(CommandCall) {
  co_return account_commands::record_output(co_await account::google_get_authorize_url());
}

platform::CommandTask google_poll_login(CommandCall call) {
  auto state = call.arg<std::string>("state");
  if (!state) co_return fail(state.error());
  co_return account_commands::record_output(co_await account::google_poll_login(std::move(*state)));
}

platform::CommandTask login_with_supabase_auth_code(CommandCall call) {
  auto code = call.arg<std::string>("code");
  if (!code) co_return fail(code.error());
  auto context = account_commands::account_context(call);
  if (!context) co_return fail(context.error());
  co_return account_commands::record_output(
      co_await account::login_with_supabase_auth_code(std::move(*code), std::move(*context)));
}

platform::CommandTask login_with_supabase_callback(CommandCall call) {
  auto url = call.arg<std::string>("callbackUrl");
  if (!url) co_return fail(url.error());
  auto expected = call.arg<std::string>("expectedState");
  if (!expected) co_return fail(expected.error());
  auto context = account_commands::account_context(call);
  if (!context) co_return fail(context.error());
  auto login = co_await account::login_with_supabase_callback(*url, std::move(*expected), std::move(*context));
  call.app().deep_links.forget(*url);
  co_return account_commands::record_output(std::move(login));
}

platform::CommandTask fetch_user_profile(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  co_return account_commands::record_output(co_await account::fetch_user_profile(*(*state)->auth_token));
}

platform::CommandTask logout(CommandCall call) {
  auto context = account_commands::account_context(call);
  if (!context) co_return fail(context.error());
  co_await account::logout(std::move(*context));
  co_return json::Value(nullptr);
}

platform::CommandTask get_user_id(CommandCall) {
  auto lookup = [] { return account::load_or_create_app_identity(); };
  const std::optional<std::string> id = co_await core::runtime::spawn_blocking(std::move(lookup));
  co_return id ? json::Value(*id) : json::Value(nullptr);
}

platform::CommandTask send_analytics_event(CommandCall call) {
  auto name = call.arg<std::string>("eventName");
  if (!name) co_return fail(name.error());
  auto extra = call.optional_arg<json::Value>("extra");
  if (!extra) co_return fail(extra.error());
  account::track_analytics_event({&call.app().events, &call.app().runtime}, std::move(*name), std::move(*extra));
  co_return json::Value(nullptr);
}

platform::CommandTask submit_onboarding_role(CommandCall call) {
  auto key = call.arg<std::string>("roleKey");
  if (!key) co_return fail(key.error());
  auto detail = call.optional_arg<std::string>("roleDetail");
  if (!detail) co_return fail(detail.error());
  auto version = call.arg<std::uint32_t>("onboardingFlowVersion");
  if (!version) co_return fail(version.error());
  auto locale = call.optional_arg<std::string>("systemLocale");
  if (!locale) co_return fail(locale.error());
  account::OnboardingRole role{std::move(*key), std::move(*detail), *version, std::move(*locale)};
  auto submitted = co_await account::submit_onboarding_role(std::move(role));
  if (!submitted) co_return fail(std::move(submitted.error()));
  co_return json::Value(nullptr);
}

#pragma GCC diagnostic pop

}  // namespace orvane::app::ipc
