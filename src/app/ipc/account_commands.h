/*
 * Declares the account commands with the argument records they take from the page. Each record's
 * fields() ties a JSON key to a member, so a renamed key has to change there and in the page
 * together. The commands take the call and their record by value, because a coroutine can still be
 * running after the caller's own objects are gone.
 */
#pragma once
// Commands of the sign-in dialog and the account menu.
#include <cstdint>
#include <optional>
#include <string>

#include "account/login_records.h"
#include "app/ipc/typed_command.h"
#include "config/sections/sections_json.h"

namespace orvane::app::ipc {

// Serves both the WeChat and the Google polling commands.
struct WechatStateArgs {
  std::string state;
  static constexpr auto fields() { return std::tuple{arg_field("state", &WechatStateArgs::state)}; }
};
// Carries the code for the WeChat login and for the Supabase one.
struct WechatCodeArgs {
  std::string code;
  static constexpr auto fields() { return std::tuple{arg_field("code", &WechatCodeArgs::code)}; }
};
// The callback link is used twice, to complete the login and to name the link to forget, while the
// expected state goes only to the login.
struct LoginCallbackArgs {
  std::string callback_url;
  std::string expected_state;
  static constexpr auto fields() {
    return std::tuple{arg_field("callbackUrl", &LoginCallbackArgs::callback_url),
                      arg_field("expectedState", &LoginCallbackArgs::expected_state)};
  }
};
struct AnalyticsEventArgs {
  std::string event_name;
  std::optional<::orvane::json::Value> extra;  // any JSON the page adds to the event
  static constexpr auto fields() {
    return std::tuple{arg_field("eventName", &AnalyticsEventArgs::event_name),
                      arg_field("extra", &AnalyticsEventArgs::extra)};
  }
};
struct OnboardingRoleArgs {
  std::string role_key;
  std::optional<std::string> role_detail;
  // Zero from the start, so a newly made record holds no indeterminate number; the strings and
  // optionals begin empty by themselves.
  std::uint32_t onboarding_flow_version = 0;
  std::optional<std::string> system_locale;
  static constexpr auto fields() {
    return std::tuple{arg_field("roleKey", &OnboardingRoleArgs::role_key),
                      arg_field("roleDetail", &OnboardingRoleArgs::role_detail),
                      arg_field("onboardingFlowVersion", &OnboardingRoleArgs::onboarding_flow_version),
                      arg_field("systemLocale", &OnboardingRoleArgs::system_locale)};
  }
};

Task<Answer<account::WechatAuthorizeResult>> wechat_get_authorize_url(CommandCall call);
Task<Answer<account::WechatPollResult>> wechat_poll_login(CommandCall call, WechatStateArgs args);
// Like the other two login commands, fails before the login is tried when the app state cannot be
// had.
Task<Answer<account::LoginResult>> login_with_wechat_code(CommandCall call, WechatCodeArgs args);
Task<Answer<account::WechatAuthorizeResult>> google_get_authorize_url(CommandCall call);
Task<Answer<account::WechatPollResult>> google_poll_login(CommandCall call, WechatStateArgs args);
Task<Answer<account::LoginResult>> login_with_supabase_auth_code(CommandCall call, WechatCodeArgs args);
// Forgets the link once it has been tried: a callback link carries a token.
Task<Answer<account::LoginResult>> login_with_supabase_callback(CommandCall call, LoginCallbackArgs args);
Task<Answer<config::UserProfile>> fetch_user_profile(CommandCall call);
Task<void> logout(CommandCall call);
// The anonymous install identity; null when it can be neither read nor made.
Task<std::optional<std::string>> get_user_id(CommandCall call);
// Success means only that the event was handed over; submit_onboarding_role, by contrast, waits
// and answers with the submission's own result.
Task<void> send_analytics_event(CommandCall call, AnalyticsEventArgs args);
Task<void> submit_onboarding_role(CommandCall call, OnboardingRoleArgs args);

}  // namespace orvane::app::ipc
