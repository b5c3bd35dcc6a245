#include "app/dictation/outbound_card.h"

#include <fmt/format.h>

#include "app/managed_states.h"
#include "app/windows/notification_window.h"
#include "chat/approvals.h"
#include "core/events.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"
#include "core/runtime/time.h"
#include "dictation/dictation_state.h"
#include "json/read_write.h"

namespace orvane::app {

namespace outbound_card {
constexpr std::string_view kNoApprovals = "the application's approvals are not running";
constexpr std::string_view kPresentFailed = "显示助理审批请求失败: ";
constexpr std::string_view kCancelled = "助理审批请求已取消";
// Follows "the user could not be asked to allow it: " in the tool's refusal.
constexpr std::string_view kUnanswered =
    "the approval card was shown for {} s and the user did not answer it (neither 允许 nor 拒绝)";
constexpr std::string_view kResolvedEvent = "agent-approval-resolved";

// Names the card as the one an Escape declines while it waits.
class WaitingCard {
 public:
  WaitingCard(std::shared_ptr<dictation::DictationState> state, const std::string& approval_id)
      : state_(std::move(state)) {
    if (state_) state_->waiting_card->set(approval_id);
  }
  WaitingCard(const WaitingCard&) = delete;
  WaitingCard& operator=(const WaitingCard&) = delete;
  ~WaitingCard() {
    if (state_) state_->waiting_card->set({});
  }

 private:
  std::shared_ptr<dictation::DictationState> state_;
};
}  // namespace outbound_card

void announce_voice_card_resolved(core::EventBus& bus, const std::string& approval_id) {
  (void)core::emit_event_json(bus, outbound_card::kResolvedEvent, nlohmann::json{{"approvalId", approval_id}});
}

namespace outbound_card {

// The card's question, its wait and its answer; a coroutine of its own, so
// that what it uses lives in its frame and not in the caller's function object.
boost::asio::awaitable<Result<bool>> ask_on_card(AppHandle& app, std::shared_ptr<agent::UserAnswerWaits> waits,
                                                 agent::OutboundCard card) {
  const std::shared_ptr<chat::ApprovalSlot> slot = app.states.voice_approvals.get();
  if (!slot) co_return fail(std::string(kNoApprovals));
  auto opened = slot->open(app.events);
  if (!opened) co_return fail(std::move(opened.error()));
  // From here to the answer the run waits for its user: the call's own time limit stands still.
  std::optional<agent::UserAnswerWaits::Hold> waiting;
  if (waits) waiting.emplace(*waits, core::runtime::Runtime::require_current("voice card").clock());
  const json::Value shown_card{{"approvalId", opened->guard.approval_id()},
                               {"tool", card.tool},
                               {"address", card.address},
                               {"method", card.method},
                               {"headers", card.headers},
                               {"bodyStart", card.body_start},
                               {"bodyChars", card.body_chars}};
  const WaitingCard waiting_card(app.states.dictation_state.get(), opened->guard.approval_id());
  std::string detail = json::write_compact(shown_card);
  auto shown = co_await windows::present_notification(app.windows, app.events, "agent-approval", std::move(detail));
  if (!shown) co_return fail(std::string(kPresentFailed) + shown.error());
  // The guard takes the card back however this ends (a stopped run, the
  // card's own time): the window closes on its "agent-approval-resolved".
  auto answer = co_await core::runtime::timeout(kVoiceCardAnswerLimit, core::runtime::recv_async(opened->answer));
  opened->guard.release();
  if (!answer) co_return fail(fmt::format(fmt::runtime(kUnanswered), kVoiceCardAnswerLimit.count()));
  if (!*answer) co_return fail(std::string(kCancelled));
  co_return **answer == chat::ChatApprovalDecision::approved;
}

}  // namespace outbound_card

agent::OutboundAsk notification_outbound_ask(AppHandle& app, std::shared_ptr<agent::UserAnswerWaits> waits) {
  return [&app, waits](agent::OutboundCard card) { return outbound_card::ask_on_card(app, waits, std::move(card)); };
}

}  // namespace orvane::app
