#pragma once
// A voice run's question before something leaves the machine: the
// notification's card (允许 / 拒绝, naming the address), held in the voice
// cards' own approval slot (ManagedStates::voice_approvals), apart from the
// chat's: it is answered through resolve_agent_approval, and its end is told
// on "agent-approval-resolved" {approvalId}, which no chat page takes for its
// own. The card waits for its answer at most kVoiceCardAnswerLimit; the
// run's tool-call limit does not count that wait (`waits`), so a card left
// unanswered tells the model that the user did not answer. Runs on the run's task.
#include <chrono>
#include <memory>
#include <string>

#include "agent/outbound_consent.h"
#include "agent/user_answer_waits.h"
#include "app/app_handle.h"

namespace orvane::core {
class EventBus;
}

namespace orvane::app {

inline constexpr std::chrono::seconds kVoiceCardAnswerLimit{120};

agent::OutboundAsk notification_outbound_ask(AppHandle& app, std::shared_ptr<agent::UserAnswerWaits> waits);

// The voice cards' slot's announcement: "agent-approval-resolved" {approvalId} to every window.
void announce_voice_card_resolved(core::EventBus& bus, const std::string& approval_id);

}  // namespace orvane::app
