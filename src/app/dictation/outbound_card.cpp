#include "app/dictation/outbound_card.h"

#include "app/managed_states.h"
#include "app/windows/notification_window.h"
#include "chat/approvals.h"
#include "chat/chat_services.h"
#include "core/runtime/task_waits.h"
#include "dictation/dictation_state.h"
#include "json/read_write.h"

namespace orvane::app {

namespace outbound_card {
constexpr std::string_view kNoApprovals = "the application's approvals are not running";
constexpr std::string_view kPresentFailed = "显示助理审批请求失败: ";
constexpr std::string_view kCancelled = "助理审批请求已取消";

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

agent::OutboundAsk notification_outbound_ask(AppHandle& app) {
  return [&app](agent::OutboundCard card) -> boost::asio::awaitable<Result<bool>> {
    using namespace outbound_card;
    const std::shared_ptr<chat::ChatServices> chat = app.states.chat.get();
    if (!chat) co_return fail(std::string(kNoApprovals));
    auto opened = chat->approvals.open(app.events);
    if (!opened) co_return fail(std::move(opened.error()));
    const json::Value shown_card{{"approvalId", opened->guard.approval_id()},
                                 {"tool", card.tool},
                                 {"address", card.address},
                                 {"method", card.method},
                                 {"headers", card.headers},
                                 {"bodyStart", card.body_start},
                                 {"bodyChars", card.body_chars}};
    const WaitingCard waiting(app.states.dictation_state.get(), opened->guard.approval_id());
    std::string detail = json::write_compact(shown_card);
    auto shown = co_await windows::present_notification(app.windows, app.events, "agent-approval", std::move(detail));
    if (!shown) co_return fail(std::string(kPresentFailed) + shown.error());
    // The guard takes the card back however this ends (a stopped run, the
    // tool's time limit): the window closes on its "approval_resolved".
    auto answer = co_await core::runtime::recv_async(opened->answer);
    opened->guard.release();
    if (!answer) co_return fail(std::string(kCancelled));
    co_return *answer == chat::ChatApprovalDecision::approved;
  };
}

}  // namespace orvane::app
