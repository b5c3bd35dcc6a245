/*
 * Pairs a one-shot channel with a slot that holds at most one approval. request_chat_approval
 * opens the slot, shows the request and waits on the receiver; resolve takes the matching approval
 * out and sends the decision, which wakes it. Who empties the slot settles who reports the end:
 * after an answer the guard finds nothing and the waiting task emits the event, while an abandoned
 * wait leaves that to the guard.
 */
#include "chat/approvals.h"

#include <utility>

#include "chat/events.h"
#include "core/runtime/task_waits.h"
#include "core/uuid.h"

namespace orvane::chat {

namespace approvals {
constexpr std::string_view kUnavailable = "助理审批状态不可用";
constexpr std::string_view kAlreadyPending = "已有一项助理操作正在等待审批";
constexpr std::string_view kStale = "这项审批已失效";
constexpr std::string_view kTaskEnded = "这项审批对应的助理任务已经结束";
constexpr std::string_view kCancelled = "助理审批请求已取消";
constexpr std::string_view kPresentFailed = "显示助理审批请求失败: ";
}  // namespace approvals

PendingApprovalGuard::PendingApprovalGuard(ApprovalSlot& slot, core::EventBus& bus, std::string approval_id)
    : slot_(&slot), bus_(&bus), approval_id_(std::move(approval_id)) {}

// The source's slot is nulled, so its destructor does nothing and the approval has one owner.
PendingApprovalGuard::PendingApprovalGuard(PendingApprovalGuard&& other) noexcept
    : slot_(std::exchange(other.slot_, nullptr)), bus_(other.bus_), approval_id_(std::move(other.approval_id_)) {}

PendingApprovalGuard::~PendingApprovalGuard() { release(); }

void PendingApprovalGuard::release() {
  if (!slot_) return;
  // take compares ids, so a late release can't remove a newer approval, and a repeated one
  // announces nothing.
  if (slot_->take(approval_id_)) slot_->announce_resolved(*bus_, approval_id_);
}

void announce_chat_approval_resolved(core::EventBus& bus, const std::string& approval_id) {
  emit_chat_event(bus, ApprovalResolvedEvent{approval_id});
}

Result<OpenedApproval> ApprovalSlot::open(core::EventBus& bus) {
  auto [sender, receiver] = core::runtime::oneshot<ChatApprovalDecision>();
  std::string approval_id = core::uuid_v4();
  auto opened = cell_.with([&](Slot& slot) -> Result<void> {
    if (slot) return fail(std::string(approvals::kAlreadyPending));
    slot = Pending{approval_id, std::move(sender)};
    return {};
  });
  // Two layers: the outer result fails when the cell is broken, the inner one when an approval is
  // already pending.
  if (!opened) return fail(std::string(approvals::kUnavailable));
  if (!*opened) return fail(std::move(opened->error()));
  return OpenedApproval{PendingApprovalGuard(*this, bus, std::move(approval_id)), std::move(receiver)};
}

bool ApprovalSlot::take(std::string_view approval_id) {
  // The reply end is dropped after the lock: that wakes the waiting side.
  Slot taken;
  auto found = cell_.with([&](Slot& slot) {
    if (!slot || slot->approval_id != approval_id) return false;
    // exchange empties the slot; a moved-from optional would still count as holding a value.
    taken = std::exchange(slot, std::nullopt);
    return true;
  });
  // A broken slot counts as nothing taken.
  return found.value_or(false);
}

bool ApprovalSlot::is_pending() const {
  return cell_.with([](Slot& slot) { return slot.has_value(); }).value_or(false);
}

Result<void> ApprovalSlot::resolve(std::string_view approval_id, bool approved) {
  Slot taken;
  auto found = cell_.with([&](Slot& slot) {
    if (!slot || slot->approval_id != approval_id) return false;
    taken = std::exchange(slot, std::nullopt);
    return true;
  });
  if (!found) return fail(std::string(approvals::kUnavailable));
  // A second answer to the same approval ends here, since the first one emptied the slot.
  if (!*found) return fail(std::string(approvals::kStale));
  // Sent after the lock is released: the woken task calls release, which locks the slot again.
  auto sent = std::move(taken->reply).send(approved ? ChatApprovalDecision::approved : ChatApprovalDecision::rejected);
  if (!sent) return fail(std::string(approvals::kTaskEnded));
  return {};
}

boost::asio::awaitable<Result<ChatApprovalDecision>> request_chat_approval(ChatApprovalSlot& slot,
                                                                           core::EventBus& bus,
                                                                           std::string tool_call_id, std::string tool,
                                                                           orvane::json::Value arguments) {
  auto opened = slot.open(bus);
  if (!opened) co_return fail(std::move(opened.error()));
  const std::string approval_id = opened->guard.approval_id();
  ChatEvent requested = ApprovalRequestedEvent{approval_id, std::move(tool_call_id), std::move(tool), std::move(arguments)};
  // The slot is filled before the event goes out, so even an immediate answer finds its approval.
  if (auto shown = try_emit_chat_event(bus, requested); !shown) {
    opened->guard.release();
    co_return fail(std::string(approvals::kPresentFailed) + shown.error());
  }
  auto answer = co_await core::runtime::recv_async(opened->answer);
  // Announces nothing after an answer, as resolve has already emptied the slot; the event below is
  // then the only one.
  opened->guard.release();
  if (!answer) co_return fail(std::string(approvals::kCancelled));
  emit_chat_event(bus, ApprovalResolvedEvent{approval_id});
  co_return *answer;
}

Result<void> resolve_chat_approval_request(ChatApprovalSlot& slot, std::string_view approval_id, bool approved) {
  return slot.resolve(approval_id, approved);
}

}  // namespace orvane::chat
