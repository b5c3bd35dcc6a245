#pragma once
// The chat window's commands on its stored conversation, its running turn and
// the pending approval.
#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

platform::CommandTask load_chat_session(CommandCall call);
platform::CommandTask clear_chat_session(CommandCall call);
Result<nlohmann::json> stop_chat_message(CommandCall& call);
Result<nlohmann::json> resolve_chat_approval(CommandCall& call);

}  // namespace orvane::app::ipc
