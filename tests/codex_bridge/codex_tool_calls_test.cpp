/*
 * Sends hand-built tool call params to the handler for Codex's dynamic tools and checks three
 * things together: the answer to Codex, what the run state has booked, and the events emitted.
 * Most calls go through a helper that blocks until the answer is there; tests that time or cancel
 * a call spawn the handler themselves. The approval tests add a slot and a listener that plays the
 * user, so a write tool first leaves a pending operation, the handler asks through the state's
 * callback, and the write follows only on a yes. The last test checks, without a runtime, which
 * calls get a summary.
 */
#include "codex_bridge/codex_tool_calls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "agent_tools/write_file.h"
#include "chat/approvals.h"
#include "codex_bridge_kit.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "support/temp_dir.h"

namespace orvane::agent::codex {
namespace {

using boost::asio::awaitable;
using namespace testing;
using namespace std::chrono_literals;

// The default ids match the current thread and turn passed in `handle`; another `turn` makes the
// call stale. The fixed call id "c1" comes back in the events and approval requests. The arguments
// must be valid JSON, since value() is taken unchecked.
json::Value call_params(const std::string& tool, const std::string& arguments_json = "{}", const std::string& turn = "tu") {
  return json::Value{{"threadId", "th"}, {"turnId", turn}, {"callId", "c1"}, {"tool", tool},
                     {"arguments", json::parse(arguments_json).value()}};
}

// The params move into the closure, while the state is only referenced; that holds because the
// join finishes before this returns.
json::Value handle(core::runtime::Runtime& runtime, CodexRunState& state, json::Value params) {
  auto task = runtime.spawn([&state, params = std::move(params)]() -> awaitable<json::Value> {
    co_return co_await handle_codex_server_request(state, params, "th", "tu");
  });
  return std::move(task).join().value();
}

// The runtime is declared last and so destroyed first, while the events and the folder its tasks
// may use still exist.
struct ToolCalls : ::testing::Test {
  test::TempDir config;
  RunEvents events;
  core::runtime::Runtime runtime{{.worker_threads = 2}};
};

TEST_F(ToolCalls, RefusalsAreAnswersWithoutEvents) {
  CodexRunState state = run_state(config.path(), &events, {fake_tool("probe", answering("ran"))});
  json::Value numeric_id = call_params("probe");
  // A call id has to be a string; with a number the call is refused although the tool exists.
  numeric_id["callId"] = 7;
  const json::Value invalid = handle(runtime, state, numeric_id);
  EXPECT_EQ(invalid, codex_text_tool_response("Invalid Codex dynamic tool call params.", false));
  const json::Value earlier = handle(runtime, state, call_params("probe", "{}", "tu0"));
  EXPECT_EQ(earlier, codex_text_tool_response("Ignoring tool call for a different Codex turn.", false));
  EXPECT_TRUE(events.agent_types().empty());
  EXPECT_EQ(state.usage.tool_calls, 0u);
  // Two refusals leave a request and a response each. Refused calls are therefore traced, though
  // they count as no tool call and emit nothing to the windows.
  ASSERT_EQ(state.codex_events.size(), 4u);
  EXPECT_EQ(state.codex_events[1].direction, "client_response");
  EXPECT_EQ(state.codex_events[1].error, "Invalid Codex dynamic tool call params.");
  // The params were not usable, so the response event names no call, unlike that of a successful
  // call, which carries the call id and tool.
  EXPECT_EQ(state.codex_events[1].params, std::nullopt);
}

TEST_F(ToolCalls, RespondIsKeptWithoutTheRegistry) {
  // No tool is registered at all, so "respond" can only work if the handler deals with it itself.
  CodexRunState state = run_state(config.path(), &events);
  const json::Value first = handle(runtime, state, call_params("respond", R"({"mode":"notify","text":"one"})"));
  EXPECT_EQ(first, codex_text_tool_response(kCodexRespondAccepted, true));
  // A later respond replaces the earlier one, and without a mode it falls back to pasting at the
  // cursor.
  handle(runtime, state, call_params("respond", R"({"text":"two"})"));
  ASSERT_TRUE(state.final_delivery.has_value());
  EXPECT_EQ(state.final_delivery->text, "two");
  EXPECT_EQ(state.final_delivery->mode, RespondOutputMode::paste_at_cursor);
  // An unknown mode is answered as an error and must leave the delivery already kept, "two",
  // untouched.
  const json::Value broken = handle(runtime, state, call_params("respond", R"({"mode":"broken"})"));
  EXPECT_EQ(broken, codex_text_tool_response("Error: Unknown respond mode: broken", false));
  EXPECT_EQ(state.final_delivery->text, "two");
  EXPECT_EQ(events.agent_types(), (std::vector<std::string>{"tool_activity", "status_change", "tool_result",
                                                            "tool_activity", "status_change", "tool_result",
                                                            "tool_activity", "status_change", "tool_error"}));
  EXPECT_EQ(events.payloads("agent-event")[0]["title"], "mode: notify");
  EXPECT_EQ(events.payloads("agent-event")[2]["preview"], "响应已接收");
  // The rejected third call counts as well.
  EXPECT_EQ(state.usage.tool_calls, 3u);
  EXPECT_EQ(state.tool_executions.size(), 3u);
}

TEST_F(ToolCalls, ASuccessfulCallIsBookedAndAnswered) {
  // Screenshot a.jpg is named twice and collected once. Of the two images only the first has data,
  // so the answer holds one inputImage; the outer image_base64 is passed over because an "images"
  // list is present.
  const json::Value data = json::parse(R"({"screenshot_path":"screenshots/a.jpg",
      "images":[{"image_base64":"AAA","screenshot_path":"screenshots/a.jpg"},{"screenshot_path":"screenshots/b.jpg"}],
      "image_base64":"ignored"})").value();
  CodexRunState state = run_state(config.path(), &events,
                                  {fake_tool("text_field", answering("ok", data, "text_field: insert_at_cursor"))});
  const json::Value answer = handle(runtime, state, call_params("text_field", R"({"action":"insert_at_cursor","text":"abc"})"));
  EXPECT_EQ(answer, json::parse(R"({"contentItems":[{"type":"inputText","text":"ok"},
      {"type":"inputImage","imageUrl":"data:image/jpeg;base64,AAA"}],"success":true})").value());
  EXPECT_EQ(state.screenshot_paths, (std::vector<std::string>{"screenshots/a.jpg", "screenshots/b.jpg"}));
  EXPECT_EQ(state.usage.tool_calls, 1u);
  // "abc" can only come from the call's arguments, since the tool's own output is "ok"; the
  // fallback reply below takes it too.
  EXPECT_EQ(state.visible_actions.typed_texts, (std::vector<std::string>{"abc"}));
  ASSERT_TRUE(state.fallback_reply.has_value());
  EXPECT_EQ(state.fallback_reply->text, "abc");
  EXPECT_EQ(events.agent_types(), (std::vector<std::string>{"tool_activity", "status_change", "tool_result"}));
  ASSERT_EQ(state.codex_events.size(), 2u);
  // The response event identifies the call but leaves out its arguments.
  EXPECT_EQ(state.codex_events[1].params, json::parse(R"({"callId":"c1","tool":"text_field"})").value());
  EXPECT_EQ(state.codex_events[1].error, std::nullopt);
}

TEST_F(ToolCalls, AFailureAfterATypedTextMarksTheRun) {
  CodexRunState state = run_state(config.path(), &events,
                                  {fake_tool("shell", [](json::Value, std::shared_ptr<ToolContext>) -> ToolExecution {
                                    co_return std::unexpected(std::string("boom"));
                                  })});
  // Stands for text typed earlier in the run, which is what makes the following failure worth
  // marking.
  state.visible_actions.visible_text_actions = 1;
  const json::Value answer = handle(runtime, state, call_params("shell", R"({"command":"ls"})"));
  EXPECT_EQ(answer, codex_text_tool_response("Error: boom", false));
  EXPECT_TRUE(state.visible_actions.failed_after_visible_action);
  // The profile and run id were set by run_state and are added to the tool's own error fields.
  EXPECT_EQ(events.payloads("agent-event").back(), json::parse(R"({"type":"tool_error","id":"c1","error":"boom",
      "profile":"assistant_chat","run_id":"chat_test"})").value());
  EXPECT_EQ(events.payloads("agent-event")[0]["title"], "$ ls");
  EXPECT_TRUE(events.payloads("chat-event").empty());
  // An unregistered tool gives an ordinary error answer, so Codex still gets a reply.
  EXPECT_EQ(handle(runtime, state, call_params("missing")), codex_text_tool_response("Error: Unknown tool: missing", false));
}

TEST(ToolCallTimeLimit, ACallPastItsLimitIsCancelled) {
  test::TempDir config;
  // Driven by this thread, so each second of virtual time runs everything it wakes.
  core::runtime::Runtime runtime({.worker_threads = 0, .virtual_time = true});
  // Held outside the coroutine, so it can be read after the coroutine's frame is gone.
  auto unwound = std::make_shared<std::atomic<bool>>(false);
  auto slow = [unwound](json::Value, std::shared_ptr<ToolContext>) -> ToolExecution {
    // The destructor runs when the coroutine's frame is torn down, which shows that a timed-out
    // call is really unwound and not left sleeping.
    struct Unwind {
      std::shared_ptr<std::atomic<bool>> flag;
      ~Unwind() { *flag = true; }
    } guard{unwound};
    // Longer than the 120 second limit but shorter than the loop's 140. Without a limit the tool
    // would finish at 130 and the checks would fail, where a longer sleep would leave the join
    // waiting.
    co_await core::runtime::sleep(130s);
    co_return ToolResult{"slow", "finished", "", std::nullopt, false, 0};
  };
  CodexRunState state = run_state(config.path(), nullptr, {fake_tool("slow", slow)});
  auto task = runtime.spawn([&]() -> awaitable<json::Value> {
    co_return co_await handle_codex_server_request(state, call_params("slow"), "th", "tu");
  });
  const auto start = runtime.clock().now_monotonic();
  // There are no workers, so this starts the call and sets its timers at the start time, before
  // the clock first moves. The exact 120 seconds expected below depends on it.
  runtime.run_until_idle();
  while (!task.is_finished() && runtime.clock().now_monotonic() - start < 140s) {
    runtime.advance(1s);
    runtime.run_until_idle();
  }
  EXPECT_EQ(runtime.clock().now_monotonic() - start, 120s);
  EXPECT_EQ(std::move(task).join().value(), codex_text_tool_response("Error: Tool 'slow' timed out after 120s", false));
  EXPECT_TRUE(*unwound);
}

// A chat write tool: it asks for approval, then writes once per approved call.
struct ApprovedWrites {
  std::shared_ptr<std::atomic<int>> writes = std::make_shared<std::atomic<int>>(0);
  json::Value pending_arguments;  // what the tool leaves for approval; null: its own arguments

  // Copies `pending_arguments` into the closure, so set that field before calling this. The
  // counter is shared and can be read later.
  std::shared_ptr<const AgentTool> tool() const {
    return fake_tool("write_file", [writes = writes, pending = pending_arguments](
                                       json::Value arguments, std::shared_ptr<ToolContext> context) -> ToolExecution {
      // This check does not wait for the user. Without a grant the body returns the error, so an
      // approved write takes a second run of the body; the counter sits behind the check and
      // counts only runs that were let through.
      auto allowed = require_destructive_approval(context->approval_store, "write_file", pending.is_null() ? arguments : pending);
      if (!allowed) co_return std::unexpected(allowed.error());
      ++*writes;
      co_return ToolResult{"write_file", "written", "written", std::nullopt, false, 0};
    });
  }
};

// Ties one approval slot to the state's callback and to a listener that answers as the user. With
// `answer` empty, a request stays pending until something else ends it.
struct Approvals : ToolCalls {
  chat::ChatApprovalSlot slot;
  std::optional<bool> answer;  // the user's answer to each request; none: no answer
  std::vector<std::string> requested;

  CodexRunState state_with(std::shared_ptr<const AgentTool> tool) {
    CodexRunState state = run_state(config.path(), &events, {std::move(tool)});
    // The tool reads this store through its context, so it must be installed before a call is
    // handled.
    install_destructive_approval_store(state.tool_context->approval_store);
    // Keeps two outcomes apart: false is the user's refusal, while an error means the request
    // itself failed, for instance because the slot was taken.
    state.request_approval = [this](std::string call_id, DestructiveOperation operation) -> awaitable<Result<bool>> {
      auto decision = co_await chat::request_chat_approval(slot, events.bus, std::move(call_id), std::move(operation.tool),
                                                           std::move(operation.arguments));
      if (!decision) co_return fail(decision.error());
      co_return *decision == chat::ChatApprovalDecision::approved;
    };
    events.bus.listen("chat-event", [this](std::string_view payload) {
      const json::Value event = json::parse(payload).value();
      // The resolution arrives on the same event name, so other types have to be filtered out.
      if (event["type"] != "approval_requested") return;
      requested.push_back(event["tool_call_id"].get<std::string>());
      // `answer` is read when the request arrives, so a test may set it after building the state.
      if (answer) (void)slot.resolve(event["approval_id"].get<std::string>(), *answer);
    });
    return state;
  }
  std::vector<std::string> chat_event_types() const {
    std::vector<std::string> types;
    for (const auto& payload : events.payloads("chat-event")) types.push_back(payload["type"].get<std::string>());
    return types;
  }
};

TEST_F(Approvals, AnApprovedWriteRunsOnce) {
  ApprovedWrites writes;
  CodexRunState state = state_with(writes.tool());
  answer = true;
  const json::Value result = handle(runtime, state, call_params("write_file", R"({"path":"/etc/x","content":"y"})"));
  EXPECT_EQ(result["success"], true);
  EXPECT_EQ(*writes.writes, 1);
  EXPECT_EQ(requested, (std::vector<std::string>{"c1"}));
  EXPECT_EQ(chat_event_types(), (std::vector<std::string>{"approval_requested", "approval_resolved"}));
  // The grant is used up by the write; one left behind could let a later call through without
  // asking.
  EXPECT_EQ(state.tool_context->approval_store->granted.with([](auto& slot) { return slot.has_value(); }), false);
  EXPECT_FALSE(slot.is_pending());
}

TEST_F(Approvals, TheChatsWriteOutsideTheWorkspaceWaitsForTheUser) {
  // Uses the real write tool, so the check can look at the file's content and not at a counter.
  CodexRunState state = state_with(make_write_file_tool());
  answer = true;
  const auto target = config / "host" / "note.txt";
  std::filesystem::create_directories(target.parent_path());
  const json::Value arguments{{"path", target.string()}, {"content", "approved text"}};
  const json::Value result = handle(runtime, state, call_params("write_file", json::write_compact(arguments)));
  EXPECT_EQ(result["success"], true) << result.dump();
  EXPECT_EQ(test::read_file(target), "approved text");
  ASSERT_EQ(events.payloads("chat-event").size(), 2u);
  // The request shows the call's arguments unchanged, so the user decides on exactly what will be
  // written.
  EXPECT_EQ(events.payloads("chat-event")[0]["arguments"], arguments);
}

TEST_F(Approvals, RefusedMismatchedAndBusyApprovalsRunNothing) {
  ApprovedWrites refused;
  CodexRunState state = state_with(refused.tool());
  answer = false;
  EXPECT_EQ(handle(runtime, state, call_params("write_file", R"({"path":"/etc/x"})")),
            codex_text_tool_response("Error: 用户拒绝了这项操作，未执行任何更改。", false));
  EXPECT_EQ(*refused.writes, 0);

  ApprovedWrites mismatched;
  // The tool leaves /etc/other for approval while the call names /etc/x. The handler must refuse
  // before asking, or the user would approve something other than the call.
  mismatched.pending_arguments = json::parse(R"({"path":"/etc/other"})").value();
  CodexRunState other = state_with(mismatched.tool());
  // Drops the request recorded by the refused case, so the emptiness check below covers this case
  // alone.
  requested.clear();
  EXPECT_EQ(handle(runtime, other, call_params("write_file", R"({"path":"/etc/x"})")),
            codex_text_tool_response("Error: 审批请求与当前工具调用不一致，操作未执行。", false));
  EXPECT_TRUE(requested.empty());

  ApprovedWrites busy;
  CodexRunState third = state_with(busy.tool());
  // Occupies the slot by hand, as it takes one approval at a time; the handler's own request then
  // fails with an error and the tool does not write.
  auto held = slot.open(events.bus);
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(handle(runtime, third, call_params("write_file", R"({"path":"/etc/x"})")),
            codex_text_tool_response("Error: 已有一项助理操作正在等待审批", false));
  EXPECT_EQ(*busy.writes, 0);
}

TEST_F(Approvals, DroppingTheTurnWhileWaitingResolvesTheApproval) {
  ApprovedWrites writes;
  // `answer` is left empty, so the call is still waiting when the turn is dropped.
  CodexRunState state = state_with(writes.tool());
  auto task = runtime.spawn([&]() -> awaitable<json::Value> {
    co_return co_await handle_codex_server_request(state, call_params("write_file", R"({"path":"/etc/x"})"), "th", "tu");
  });
  for (int i = 0; i < 5000 && !slot.is_pending(); ++i) std::this_thread::sleep_for(1ms);
  // Without a pending approval the abort would prove nothing about releasing it.
  ASSERT_TRUE(slot.is_pending());
  task.abort();
  (void)std::move(task).join();
  EXPECT_FALSE(slot.is_pending());
  // The abort also emits the resolution, so whoever showed the request learns that it is over.
  EXPECT_EQ(chat_event_types(), (std::vector<std::string>{"approval_requested", "approval_resolved"}));
  EXPECT_EQ(*writes.writes, 0);
}

TEST(ToolActivitySummary, OnlyVisibleCallsSpeak) {
  struct Row {
    const char* tool;
    const char* arguments;
    ToolResult output;
    std::optional<std::string> summary;
  };
  // Typed text is repeated as it is. Other visible calls get a prefix and the result's third
  // field, or the second when the third is blank, as with edit_file. Both clipboard rows have
  // empty arguments, so only the result's title tells a write from a read. An open_url whose texts
  // are all blank gives no summary.
  const Row rows[] = {
      {"text_field", R"({"action":"insert_at_cursor","text":"abc"})", {"text_field: insert_at_cursor", "", "", {}, false, 0}, "abc"},
      {"edit_file", "{}", {"edit_file", "ok", " \n", {}, false, 0}, "已完成：ok"},
      {"clipboard", "{}", {"clipboard: read_text", "x", "x", {}, false, 0}, std::nullopt},
      {"clipboard", "{}", {"clipboard: write_text", "", "copied", {}, false, 0}, "已完成：copied"},
      {"read_file", "{}", {"read_file", "text", "text", {}, false, 0}, std::nullopt},
      {"open_url", "{}", {"", " ", "", {}, false, 0}, std::nullopt},
  };
  for (const auto& row : rows) {
    auto summary = tool_activity_summary(row.tool, json::parse(row.arguments).value(), row.output);
    EXPECT_EQ(summary ? std::optional<std::string>(summary->text) : std::nullopt, row.summary) << row.tool;
    if (summary) {
      // Even typed text is only shown as a notice here, while a respond call without a mode
      // pastes.
      EXPECT_EQ(summary->mode, RespondOutputMode::notify);
    }
  }
}

}  // namespace
}  // namespace orvane::agent::codex
