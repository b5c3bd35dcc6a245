#pragma once
// A voice run's question before something leaves the machine: the
// notification's card (允许 / 拒绝, naming the address), held in the
// process's one approval slot that the chat and the Codex bridge share, so
// that the card answers through resolve_chat_approval. Runs on the run's task.
#include "agent/outbound_consent.h"
#include "app/app_handle.h"

namespace orvane::app {

agent::OutboundAsk notification_outbound_ask(AppHandle& app);

}  // namespace orvane::app
