// The per-turn consent bookkeeping as tools and the chat runner use it: a
// call recorded as pending, taken, granted and let through exactly once, with
// arguments compared as the model sent them (number kinds included).
#include <gtest/gtest.h>

#include <cmath>

#include "agent/destructive_approval.h"
#include "json/strict_equal.h"

namespace orvane::agent {
namespace {

using json::Value;

// The text tells the model that the call awaits approval, has not run, and must not be asked about
// again, changed or retried. It is compared in full, so a change of wording has to be made here
// too.
constexpr std::string_view kPending = "此操作正在等待运行时审批，当前尚未执行。不要在聊天中再次询问，也不要修改或重试参数。";

// An empty handle has to be accepted by the four calls: the check and the grant report the block,
// the take finds nothing, and the clear does nothing.
TEST(DestructiveApproval, WithoutAStoreEveryCallIsBlockedAndNothingIsRecorded) {
  DestructiveApprovalHandle none;
  EXPECT_EQ(require_destructive_approval(none, "write_file", {{"path", "a"}}).error(),
            "Destructive operations are blocked in this profile.");
  EXPECT_EQ(grant_destructive_operation(none, {"write_file", {}}).error(),
            "Destructive operations are blocked in this profile.");
  EXPECT_FALSE(take_pending_destructive_operation(none));
  clear_granted_destructive_operation(none);
}

TEST(DestructiveApproval, APendingCallIsTakenGrantedAndLetThroughOnce) {
  DestructiveApprovalHandle context;
  auto store = install_destructive_approval_store(context);
  // Installing puts the new store into the caller's handle and returns that same store, so both
  // names refer to one object here.
  ASSERT_EQ(store, context);
  const Value call = Value::parse(R"({"path":"a","content":"x"})");
  EXPECT_EQ(require_destructive_approval(context, "write_file", call).error(), kPending);
  // A second call before the take keeps the first one pending.
  EXPECT_EQ(require_destructive_approval(context, "delete_file", {{"path", "b"}}).error(), kPending);
  // Taking empties the slot, which is why the second take below finds nothing. The result is still
  // the first call, not the delete_file call that came after it.
  auto pending = take_pending_destructive_operation(context);
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->tool, "write_file");
  EXPECT_EQ(pending->arguments, call);
  EXPECT_FALSE(take_pending_destructive_operation(context));

  ASSERT_TRUE(grant_destructive_operation(context, std::move(*pending)));
  // A call by another tool does not use up the grant, although its arguments are the same. It is
  // recorded as pending itself, and the take on the next line removes it.
  EXPECT_EQ(require_destructive_approval(context, "edit_file", call).error(), kPending);  // another tool
  EXPECT_TRUE(take_pending_destructive_operation(context));
  // Keys in another order are the same arguments.
  EXPECT_TRUE(require_destructive_approval(context, "write_file", Value::parse(R"({"content":"x","path":"a"})")));
  // The matching call above spent the grant, so the same call now has to wait for approval again.
  EXPECT_EQ(require_destructive_approval(context, "write_file", call).error(), kPending);

  // A grant for one path lets no other through and stays until cleared.
  take_pending_destructive_operation(context);
  ASSERT_TRUE(grant_destructive_operation(context, {"write_file", {{"path", "a"}}}));
  EXPECT_EQ(require_destructive_approval(context, "write_file", {{"path", "b"}}).error(), kPending);
  // Without this clear the grant for path "a" would still be there and the last check would let
  // the call through.
  clear_granted_destructive_operation(context);
  take_pending_destructive_operation(context);
  EXPECT_EQ(require_destructive_approval(context, "write_file", {{"path", "a"}}).error(), kPending);

  // A new turn's store starts empty.
  auto fresh = install_destructive_approval_store(context);
  // The handle now points to the new store, but `store` keeps the old one alive. The call refused
  // just before the installation is therefore still pending in the old store and absent from the
  // new one.
  EXPECT_NE(fresh, store);
  EXPECT_FALSE(take_pending_destructive_operation(context));
  EXPECT_TRUE(take_pending_destructive_operation(store));
}

TEST(DestructiveApproval, ABrokenSlotMakesTheStoreUnavailable) {
  DestructiveApprovalHandle context;
  install_destructive_approval_store(context);
  // The exception leaves `with` while the granted slot is in use, and the slot stays unusable from
  // then on. Both later calls report an unavailable store instead of reading a state that may be
  // half changed.
  EXPECT_THROW(context->granted.with([](auto&) -> int { throw std::runtime_error("holder failed"); }),
               std::runtime_error);
  EXPECT_EQ(require_destructive_approval(context, "shell", {}).error(), "Destructive-operation approval store is unavailable");
  EXPECT_EQ(grant_destructive_operation(context, {"shell", {}}).error(),
            "Destructive-operation approval store is unavailable");
}

TEST(StrictJsonEquality, NumbersCompareByKindAndObjectsByContent) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // An integer never equals a floating-point number, even at the same value, so 1 and 1.0 differ,
  // also inside an object. 0 and -0 are both integers and equal. Array order counts, key order
  // does not, and a key holding null is not the same as a missing key.
  const Case cases[] = {
      {"1", "1.0", false},       {"1", "1", true},           {"-1", "-1", true},         {"-1", "-1.0", false},
      {"1.5", "1.5", true},      {"0", "-0", true},          {"[1,2]", "[2,1]", false},  {"[1,[2]]", "[1,[2]]", true},
      {R"({"a":1,"b":[true]})", R"({"b":[true],"a":1})", true}, {R"({"a":1})", R"({"a":1.0})", false},
      {R"({"a":1})", R"({"a":1,"b":null})", false},             {"\"1\"", "1", false},
      {"null", "null", true},    {"true", "1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::strictly_equal(Value::parse(c.a), Value::parse(c.b)), c.equal) << c.a << " vs " << c.b;
  }
  // JSON text cannot express NaN, so the value is built directly. It is unequal even to itself, as
  // in floating-point comparison.
  const Value nan = std::nan("");
  EXPECT_FALSE(json::strictly_equal(nan, nan));
}

}  // namespace
}  // namespace orvane::agent
