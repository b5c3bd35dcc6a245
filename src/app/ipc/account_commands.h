#pragma once
// Commands of the sign-in dialog and the account menu.
#include "app/ipc/command_call.h"
#include "platform/command_dispatcher.h"

namespace orvane::app::ipc {

platform::CommandTask wechat_get_authorize_url(CommandCall call);
platform::CommandTask wechat_poll_login(CommandCall call);
platform::CommandTask login_with_wechat_code(CommandCall call);
platform::CommandTask google_get_authorize_url(CommandCall call);
platform::CommandTask google_poll_login(CommandCall call);
platform::CommandTask login_with_supabase_auth_code(CommandCall call);
// Forgets the link once it has been tried: a callback link carries a token.
platform::CommandTask login_with_supabase_callback(CommandCall call);
platform::CommandTask fetch_user_profile(CommandCall call);
platform::CommandTask logout(CommandCall call);
platform::CommandTask get_user_id(CommandCall call);
platform::CommandTask send_analytics_event(CommandCall call);
platform::CommandTask submit_onboarding_role(CommandCall call);

}  // namespace orvane::app::ipc
