#pragma once
// What the chat subsystem keeps for the application's lifetime: the stored
// conversation, the one running chat and the one pending approval (which the
// Codex bridge shares). Built once by the start-up; any thread.
#include "chat/approvals.h"
#include "chat/running_chat.h"
#include "chat/session_store.h"

namespace orvane::chat {

struct ChatServices {
  ChatSessionStore sessions;
  RunningChatSlot running;
  ChatApprovalSlot approvals;
};

}  // namespace orvane::chat
