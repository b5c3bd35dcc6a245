#pragma once
// A pending approval and the slot that holds it. The chat's slot is shared
// by the chat and the Codex bridge: a request shows it on "chat-event" and
// waits for the user's answer, which the front end sends back with its
// approval id. A voice run's card has a slot of its own, which says its
// approvals' ends on its own event, so that neither ever stops the other.
// The slot's lock is held only to check and change the slot, never across a
// wait or an event.
#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/breakable_cell.h"
#include "core/result.h"
#include "core/runtime/oneshot.h"
#include "json/value.h"

namespace orvane::core {
class EventBus;
}

namespace orvane::chat {

enum class ChatApprovalDecision { approved, rejected };

class ApprovalSlot;
using ChatApprovalSlot = ApprovalSlot;

// How a slot tells the windows that an approval of it is no longer pending.
using ApprovalResolvedAnnouncer = void (*)(core::EventBus& bus, const std::string& approval_id);
// The chat's: "approval_resolved" {approval_id} on "chat-event".
void announce_chat_approval_resolved(core::EventBus& bus, const std::string& approval_id);

// Ends an approval wait however the waiting task ends: when the slot still
// holds this approval, takes it out and emits "approval_resolved". The slot
// and the bus outlive every task that waits. The event is the slot's own.
class PendingApprovalGuard {
 public:
  PendingApprovalGuard(ApprovalSlot& slot, core::EventBus& bus, std::string approval_id);
  PendingApprovalGuard(PendingApprovalGuard&& other) noexcept;
  PendingApprovalGuard& operator=(PendingApprovalGuard&&) = delete;
  PendingApprovalGuard(const PendingApprovalGuard&) = delete;
  ~PendingApprovalGuard();

  const std::string& approval_id() const { return approval_id_; }
  // The release step now (a second release finds nothing).
  void release();

 private:
  ApprovalSlot* slot_;
  core::EventBus* bus_;
  std::string approval_id_;
};

// An approval put into the slot: where its answer arrives, and its guard.
// The receiver is declared after the guard, so it goes first.
struct OpenedApproval {
  PendingApprovalGuard guard;
  core::runtime::OneshotReceiver<ChatApprovalDecision> answer;
};

class ApprovalSlot {
 public:
  explicit ApprovalSlot(ApprovalResolvedAnnouncer announce = announce_chat_approval_resolved) : announce_(announce) {}

  // Puts a new approval into the slot: fails while one is pending or when the slot is broken.
  Result<OpenedApproval> open(core::EventBus& bus);
  // The answer from the front end for `approval_id`.
  Result<void> resolve(std::string_view approval_id, bool approved);
  // Takes the approval out when it has this id; true when one was taken.
  bool take(std::string_view approval_id);
  bool is_pending() const;
  // Says on the slot's event that `approval_id` is no longer pending.
  void announce_resolved(core::EventBus& bus, const std::string& approval_id) const { announce_(bus, approval_id); }

  // For tests of a broken slot: runs `fail` under the slot's lock.
  template <class F>
  void break_for_test(F&& fail) {
    cell_.with([&](Slot&) { fail(); });
  }

 private:
  struct Pending {
    std::string approval_id;
    core::runtime::OneshotSender<ChatApprovalDecision> reply;
  };
  using Slot = std::optional<Pending>;
  ApprovalResolvedAnnouncer announce_;
  mutable core::BreakableCell<Slot> cell_;
};

// Shows the approval ("approval_requested") and waits without time limit for
// the answer, on the task of the turn it belongs to.
boost::asio::awaitable<Result<ChatApprovalDecision>> request_chat_approval(ChatApprovalSlot& slot,
                                                                           core::EventBus& bus,
                                                                           std::string tool_call_id, std::string tool,
                                                                           orvane::json::Value arguments);

// The body of resolve_chat_approval.
Result<void> resolve_chat_approval_request(ChatApprovalSlot& slot, std::string_view approval_id, bool approved);

}  // namespace orvane::chat
