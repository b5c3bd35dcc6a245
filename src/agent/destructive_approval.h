#pragma once
// One-shot consent for destructive tool calls (host writes and deletions,
// the shell with host write access, clipboard writes, web requests, opening
// URLs). A chat turn owns one store, shared by its tool context (the
// context's `approval_store`) and the runner; runs without a store refuse
// every such call. A tool never waits: the guard records the call as pending
// and the tool returns; the runner asks the user and, on approval, grants
// the operation and runs the same call again, which then passes once.
//
// Each slot has its own lock, held only for a check, a put or a take, and
// the two are never held together. Any thread.
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/breakable_cell.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::agent {

inline constexpr std::string_view kDestructiveBlocked = "Destructive operations are blocked in this profile.";
inline constexpr std::string_view kDestructiveStoreUnavailable = "Destructive-operation approval store is unavailable";
inline constexpr std::string_view kDestructivePending =
    "此操作正在等待运行时审批，当前尚未执行。不要在聊天中再次询问，也不要修改或重试参数。";
inline constexpr std::string_view kApprovalRefused = "用户拒绝了这项操作，未执行任何更改。";
inline constexpr std::string_view kApprovalMismatch = "审批请求与当前工具调用不一致，操作未执行。";
inline constexpr std::string_view kApprovalUnavailable = "助理审批状态不可用";

struct DestructiveOperation {
  std::string tool;
  json::Value arguments;  // the call's complete arguments as the model sent them
};

// Same tool name byte for byte and arguments equal with number kinds compared (1 is not 1.0).
bool same_operation(const DestructiveOperation& a, std::string_view tool, const json::Value& arguments);

class DestructiveApprovalStore {
 public:
  // The slots, for the operations below.
  core::BreakableCell<std::optional<DestructiveOperation>> granted;
  core::BreakableCell<std::optional<DestructiveOperation>> pending;
};

using DestructiveApprovalHandle = std::shared_ptr<DestructiveApprovalStore>;

// A fresh, empty store in `slot` (the turn's tool context), replacing any earlier one.
DestructiveApprovalHandle install_destructive_approval_store(DestructiveApprovalHandle& slot);

// Nothing when the call may proceed (a matching grant is used up), else the
// text the tool returns as its result.
Result<void> require_destructive_approval(const DestructiveApprovalHandle& store, std::string_view tool,
                                          const json::Value& arguments);

// The operation a tool registered for approval; the slot is empty afterwards.
std::optional<DestructiveOperation> take_pending_destructive_operation(const DestructiveApprovalHandle& store);

// Records the user's approval of `operation`, replacing an earlier grant.
Result<void> grant_destructive_operation(const DestructiveApprovalHandle& store, DestructiveOperation operation);

// Drops a grant the second run of the call did not use.
void clear_granted_destructive_operation(const DestructiveApprovalHandle& store);

// The user's answer on `operation`, asked for the tool call `tool_call_id`:
// approved or not, or why no answer came.
using ApprovalAsk =
    std::function<boost::asio::awaitable<Result<bool>>(std::string tool_call_id, DestructiveOperation operation)>;

// The grant of an approved operation for the call's second run; its end drops
// what that run left unused.
class OperationGrant {
 public:
  explicit OperationGrant(DestructiveApprovalHandle store) : store_(std::move(store)) {}
  OperationGrant(OperationGrant&& other) noexcept = default;
  OperationGrant& operator=(OperationGrant&&) = delete;
  ~OperationGrant() {
    if (store_) clear_granted_destructive_operation(store_);
  }

 private:
  DestructiveApprovalHandle store_;
};

// Why the call ends with an error after all: the text the model is told; `unanswered`
// when it is the asker's own error (a stopped turn among them).
struct ApprovalDenial {
  std::string text;
  bool unanswered = false;
};

// After the call `tool`(`arguments`) failed with `failure`: the operation it left
// pending asked of the user and, once approved, granted for its second run.
// The denial is `failure` itself when nothing is pending, the mismatch when the
// pending operation is another call's, the unavailable approval without `ask`,
// the refusal, or the grant's failure.
boost::asio::awaitable<std::expected<OperationGrant, ApprovalDenial>> approve_pending_operation(
    DestructiveApprovalHandle store, std::string tool_call_id, std::string tool, json::Value arguments,
    std::string failure, ApprovalAsk ask);

}  // namespace orvane::agent
