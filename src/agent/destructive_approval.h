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

}  // namespace orvane::agent
