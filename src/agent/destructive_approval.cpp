/*
 * Lets a destructive tool call run once per approval by moving it through two slots of a shared
 * store. require_destructive_approval either uses up a matching grant or notes the call as pending
 * and fails with a text. approve_pending_operation takes that note, compares it with the failed
 * call, asks the user and fills the granted slot, so that the same call passes on its second run.
 */
#include "agent/destructive_approval.h"

#include <utility>

#include "json/strict_equal.h"

namespace orvane::agent {

bool same_operation(const DestructiveOperation& a, std::string_view tool, const json::Value& arguments) {
  return a.tool == tool && json::strictly_equal(a.arguments, arguments);
}

DestructiveApprovalHandle install_destructive_approval_store(DestructiveApprovalHandle& slot) {
  slot = std::make_shared<DestructiveApprovalStore>();
  return slot;
}

Result<void> require_destructive_approval(const DestructiveApprovalHandle& store, std::string_view tool,
                                          const json::Value& arguments) {
  if (!store) return fail(std::string(kDestructiveBlocked));
  // The comparison and the reset share one locked visit, so two threads cannot spend the same
  // grant. `used` has two levels: empty when the cell gave no access, else whether the grant
  // matched. A grant for another call stays in place.
  auto used = store->granted.with([&](std::optional<DestructiveOperation>& granted) {
    if (!granted || !same_operation(*granted, tool, arguments)) return false;
    granted.reset();
    return true;
  });
  if (!used) return fail(std::string(kDestructiveStoreUnavailable));
  if (*used) return {};
  const bool recorded = store->pending.with([&](std::optional<DestructiveOperation>& pending) {
    // The first call recorded wins: a second one made before the slot is taken gets the same
    // pending text but is not stored.
    if (!pending) pending = DestructiveOperation{std::string(tool), arguments};
  });
  if (!recorded) return fail(std::string(kDestructiveStoreUnavailable));
  return fail(std::string(kDestructivePending));
}

std::optional<DestructiveOperation> take_pending_destructive_operation(const DestructiveApprovalHandle& store) {
  if (!store) return std::nullopt;
  auto taken = store->pending.with(
      [](std::optional<DestructiveOperation>& pending) { return std::exchange(pending, std::nullopt); });
  return taken ? std::move(*taken) : std::nullopt;
}

Result<void> grant_destructive_operation(const DestructiveApprovalHandle& store, DestructiveOperation operation) {
  if (!store) return fail(std::string(kDestructiveBlocked));
  const bool granted = store->granted.with(
      [&](std::optional<DestructiveOperation>& slot) { slot = std::move(operation); });
  if (!granted) return fail(std::string(kDestructiveStoreUnavailable));
  return {};
}

void clear_granted_destructive_operation(const DestructiveApprovalHandle& store) {
  if (!store) return;
  store->granted.with([](std::optional<DestructiveOperation>& granted) { granted.reset(); });
}

boost::asio::awaitable<std::expected<OperationGrant, ApprovalDenial>> approve_pending_operation(
    DestructiveApprovalHandle store, std::string tool_call_id, std::string tool, json::Value arguments,
    std::string failure, ApprovalAsk ask) {
  auto denied = [](std::string text, bool unanswered = false) {
    return std::unexpected(ApprovalDenial{std::move(text), unanswered});
  };
  // Taken before the checks, so a mismatch, a missing `ask` or a refusal leaves nothing pending.
  std::optional<DestructiveOperation> pending = take_pending_destructive_operation(store);
  if (!pending) co_return denied(std::move(failure));
  if (!same_operation(*pending, tool, arguments)) co_return denied(std::string(kApprovalMismatch));
  if (!ask) co_return denied(std::string(kApprovalUnavailable));
  // Passes a copy, since the same operation is moved into the grant after approval.
  auto decision = co_await ask(std::move(tool_call_id), *pending);
  if (!decision) co_return denied(std::move(decision.error()), true);
  if (!*decision) co_return denied(std::string(kApprovalRefused));
  if (auto granted = grant_destructive_operation(store, std::move(*pending)); !granted) {
    co_return denied(std::move(granted.error()));
  }
  co_return OperationGrant(std::move(store));
}

}  // namespace orvane::agent
