/*
 * Runs the Codex turn loop against a fake app-server that plays a shell script, and checks the
 * reply it picks, the text it streams, the answers it sends back and the moment it gives up.
 * run_turn serves the tests that need no clock: it starts the server, lets a setup change the
 * state and the session, runs the loop and gathers what both sides saw. The timing tests build the
 * same pieces themselves on a runtime with virtual time, which moves only when the test advances
 * it. There the loop runs on worker threads while the test thread steps the clock, with short real
 * sleeps between the steps.
 */
#include "codex_bridge/codex_turn_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "codex_bridge_kit.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "support/temp_dir.h"

namespace orvane::agent::codex {
namespace {

using boost::asio::awaitable;
using namespace testing;
using namespace std::chrono_literals;

// What one run leaves behind. The outcome starts as an error, so a run that never got to the loop
// cannot pass for a reply; the state is kept because the tests read its trace events afterwards.
struct TurnRun {
  Result<CodexTurnOutcome> outcome = fail(std::string("not run"));
  CodexRunState state;
  std::vector<std::string> answers;
  std::vector<std::string> streamed;
};

using TurnSetup = std::function<void(CodexRunState&, CodexAppServer&)>;

// The setup runs after the server has started and before the loop reads, so it can plant lines in
// the session as well as results in the state. Without a setup the loop sees the plain state from
// run_state.
TurnRun run_turn(const std::string& script, const TurnSetup& setup = {}) {
  test::TempDir config;
  FakeAppServer server(script);
  TurnRun run;
  run.state = run_state(config.path(), nullptr);
  auto streamed = std::make_shared<std::vector<std::string>>();
  // The sink shares ownership of the vector, so a copy of the sink that outlives the loop still
  // writes to live memory.
  CodexTextSink sink = std::make_shared<std::function<void(std::string)>>([streamed](std::string text) {
    streamed->push_back(std::move(text));
  });
  core::runtime::Runtime runtime({.worker_threads = 2});
  // The task captures this function's locals by reference. That holds because join() below blocks
  // until the task has ended, before any of them goes out of scope.
  auto task = runtime.spawn([&]() -> awaitable<Result<CodexTurnOutcome>> {
    CodexAppServer session = co_await server.start();
    if (setup) setup(run.state, session);
    auto outcome = co_await run_codex_turn_loop(session, run.state, "th", "tu", sink);
    co_await kill_codex_app_server(session);
    co_return outcome;
  });
  // Two layers come back: value() unwraps the task's own result, and what remains is the loop's
  // reply or error. Answers and streamed text are read only after this, when the task no longer
  // writes to them.
  run.outcome = std::move(task).join().value();
  run.answers = server.answers();
  run.streamed = *streamed;
  return run;
}

struct Reply {
  std::string text;
  RespondOutputMode mode;
};

// One row is one whole turn with its own server, state and runtime, so nothing carries over
// between rows. The rows fix the order of precedence among agent messages, a respond call, typed
// texts and the tool summary.
TEST(CodexTurnLoop, ChoosesTheReply) {
  struct Row {
    const char* name;
    std::string script;
    TurnSetup setup;
    std::variant<Reply, std::string> expected;  // the reply, or the loop's error
  };
  // The state as it stands once a tool has typed one text. The loop then has something to show for
  // a turn whose message is only NO_REPLY, and it reports it as a notification instead of pasting
  // it again.
  const auto typed_once = [](CodexRunState& state, CodexAppServer&) {
    state.visible_actions.typed_texts = {"张三"};
    state.visible_actions.visible_text_actions = 1;
  };
  // A delivery that is present but holds only blanks and no bundle: the loop must look at the
  // text, not just at whether a delivery exists.
  const auto blank_respond = [](CodexRunState& state, CodexAppServer&) {
    state.final_delivery = RespondDelivery{RespondOutputMode::notify, "  ", std::nullopt};
  };
  const Row rows[] = {
      {"held-back lines come first",
       say({delta("late", "from the pipe")}),
       [](CodexRunState&, CodexAppServer& session) {
         // These lines include the completion, so the turn ends before the delta waiting in the
         // pipe is used: the reply is "held", not "late" or "from the pipe".
         session.held_back = {delta("a", "held"), completed()};
       },
       Reply{"held", RespondOutputMode::paste_at_cursor}},
      {"a delta without ids is buffered under assistant, completion replaces it",
       say({notification("item/agentMessage/delta", R"({"turnId":"tu","delta":"stream"})"),
            notification("item/completed", R"({"item":{"type":"agentMessage","text":"replaced"}})"), completed()}),
       {}, Reply{"replaced", RespondOutputMode::paste_at_cursor}},
      {"other threads and turns are ignored",
       say({delta("a", "mine"), notification("item/agentMessage/delta", R"({"threadId":"other","turnId":"tu","delta":"x"})"),
            delta("b", "other turn", "tu0"), notification("turn/completed", R"({"threadId":"th","turn":{"id":"tu0"}})"),
            notification("item/agentMessage/delta", R"({"turnId":"tu","itemId":"c","delta":""})"), completed()}),
       {}, Reply{"mine", RespondOutputMode::paste_at_cursor}},
      {"a blank newer message gives the older one",
       say({delta("a", "older"), delta("b", "  \n"), completed()}), {}, Reply{"older", RespondOutputMode::paste_at_cursor}},
      {"the turn's own items count at completion",
       say({completed("completed", R"(,"items":[{"type":"agentMessage","id":"x","text":"from items"},{"type":"reasoning","text":"no"}])")}),
       {}, Reply{"from items", RespondOutputMode::paste_at_cursor}},
      {"NO_REPLY after a typed text gives the typed text",
       say({delta("a", "NO_REPLY"), completed()}), typed_once, Reply{"张三", RespondOutputMode::notify}},
      {"a blank respond loses to an agent message",
       say({delta("a", "answer"), completed()}), blank_respond, Reply{"answer", RespondOutputMode::paste_at_cursor}},
      {"a blank respond with a bundle wins",
       say({delta("a", "answer"), completed()}),
       [](CodexRunState& state, CodexAppServer&) {
         // With a bundle the delivery stands even against an agent message, and its text is
         // trimmed: "  bundled  " arrives as "bundled".
         state.final_delivery = RespondDelivery{RespondOutputMode::reply_bundle, "  bundled  ", ReplyBundle{}};
       },
       Reply{"bundled", RespondOutputMode::reply_bundle}},
      {"the tool summary when nothing else speaks",
       say({completed()}),
       [](CodexRunState& state, CodexAppServer&) {
         // Unlike the bundled text above, the summary keeps its outer blanks, which the expected
         // reply spells out.
         state.fallback_reply = RespondDelivery{RespondOutputMode::notify, " 已完成：ok ", std::nullopt};
       },
       Reply{" 已完成：ok ", RespondOutputMode::notify}},
      {"nothing to deliver", say({completed()}), {}, std::string(kCodexNoReplyText)},
      {"a failed turn without a message", say({delta("a", "partial"), completed("failed")}), {},
       std::string("Codex app-server turn failed")},
      {"a failed turn with its message", say({completed("failed", R"(,"error":{"message":"quota"})")}), {},
       std::string("quota")},
      {"a line that is not JSON", say({"not json"}), {}, std::string("解析 Codex app-server 响应失败: ")},
      {"the child's output ends", "exit 0\n", {}, std::string("Codex app-server 已退出")},
  };
  // The ASSERT lines in the body leave the whole test at the first wrong kind of outcome, so later
  // rows then do not run; the trace names the row that failed.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const TurnRun run = run_turn(row.script, row.setup);
    if (const auto* reply = std::get_if<Reply>(&row.expected)) {
      ASSERT_TRUE(run.outcome.has_value()) << run.outcome.error();
      EXPECT_EQ(run.outcome->text, reply->text);
      EXPECT_EQ(run.outcome->output_mode, reply->mode);
    } else {
      ASSERT_FALSE(run.outcome.has_value());
      // Only the start is compared, because the JSON error goes on with the parser's own detail
      // after the colon.
      EXPECT_TRUE(run.outcome.error().starts_with(std::get<std::string>(row.expected))) << run.outcome.error();
    }
  }
}

// One long script covers what the loop does besides choosing a reply: it declines an approval
// request, streams text, counts tokens and records a trace of the messages.
TEST(CodexTurnLoop, StreamsTracesAndAnswersTheServer) {
  // The request with id 7 needs an answer, while the delta whose id is null is handled as a
  // notification. Three deltas for item "a" are sent, but the one without a threadId adds no text
  // and leaves no trace event.
  const TurnRun run = run_turn(
      say({R"({"id":7,"method":"item/commandExecution/requestApproval","params":{"threadId":"th"}})"}) + kAwaitAnswer +
      say({R"({"id":null,"method":"item/agentMessage/delta","params":{"threadId":"th","turnId":"tu","itemId":"a","delta":"Hel"}})",
           notification("thread/tokenUsage/updated", R"({"turnId":"tu","tokenUsage":{"total":{"inputTokens":99}}})"),
           notification("thread/tokenUsage/updated",
                        R"({"turnId":"tu","tokenUsage":{"last":{"inputTokens":11,"output_tokens":3,"cachedInputTokens":2.5}}})"),
           notification("thread/tokenUsage/updated", R"({"turnId":"tu","tokenUsage":{"last":{},"total":{"inputTokens":50}}})"),
           notification("thread/tokenUsage/updated", R"({"turnId":"tu0","tokenUsage":{"last":{"inputTokens":1}}})"),
           R"({"method":"item/agentMessage/delta","params":{"turnId":"tu","itemId":"a","delta":"unthreaded"}})",
           delta("a", "lo"), completed()}));
  ASSERT_TRUE(run.outcome.has_value()) << run.outcome.error();
  EXPECT_EQ(run.outcome->text, "Hello");
  // Each call of the sink carries the whole text so far, not the new piece: "Hel", then "Hel" +
  // "lo" = "Hello".
  EXPECT_EQ(run.streamed, (std::vector<std::string>{"Hel", "Hello"}));
  // Four updates arrive and one decides. The total of 99 gives way to the later "last" count of
  // 11; the empty "last" beside a total of 50 does not replace it, nor does the 1 that belongs to
  // turn tu0.
  EXPECT_EQ(run.outcome->usage.input_tokens, 11u);
  EXPECT_EQ(run.outcome->usage.output_tokens, 3u);
  EXPECT_EQ(run.outcome->usage.cache_read_tokens, 0u);  // 2.5 is no count
  EXPECT_EQ(run.answers, (std::vector<std::string>{R"({"id":7,"result":{"decision":"decline"}})"}));

  // Method and direction are joined so that one comparison checks both the content and the order.
  // The update for tu0 is traced although it is not counted, which is why four usage events are
  // expected.
  std::vector<std::string> traced;
  for (const auto& event : run.state.codex_events) traced.push_back(event.method + " " + event.direction);
  EXPECT_EQ(traced, (std::vector<std::string>{
                        "item/commandExecution/requestApproval server_request",
                        "item/commandExecution/requestApproval client_response",
                        "item/agentMessage/delta server_notification",
                        "thread/tokenUsage/updated server_notification",
                        "thread/tokenUsage/updated server_notification",
                        "thread/tokenUsage/updated server_notification",
                        "thread/tokenUsage/updated server_notification",
                        "item/agentMessage/delta server_notification",
                        "turn/completed server_notification",
                    }));
  // Event 1 is the bridge's answer to the approval request. The reason for declining is kept in
  // the trace only; the line sent to the server holds just the decision.
  EXPECT_EQ(run.state.codex_events[1].error, "Request is not allowed by Orvane bridge policy.");
  EXPECT_EQ(run.state.codex_events[1].duration_ms, 0u);
}

// "last" is preferred and "total" serves when "last" is missing; camel case and snake case keys
// both work. One valid count is enough, the others becoming 0: -1 and 4 give {0, 4, 0}. With no
// valid count, or a turnId that is not the string "tu", there is no result at all.
TEST(CodexTokenUsage, CountsOfThisTurn) {
  struct Row {
    const char* params;
    std::optional<CodexTokenCounts> counts;
  };
  const Row rows[] = {
      {R"({"turnId":"tu","tokenUsage":{"last":{"inputTokens":10}}})", CodexTokenCounts{10, 0, 0}},
      {R"({"turnId":"tu","tokenUsage":{"total":{"input_tokens":1,"outputTokens":2,"cache_read_tokens":3}}})",
       CodexTokenCounts{1, 2, 3}},
      {R"({"turnId":"tu","tokenUsage":{"last":{"inputTokens":-1,"outputTokens":4}}})", CodexTokenCounts{0, 4, 0}},
      {R"({"turnId":"tu","tokenUsage":{"last":{"cacheReadInputTokens":5}}})", CodexTokenCounts{0, 0, 5}},
      {R"({"turnId":"tu","tokenUsage":{"last":{"inputTokens":2.5}}})", std::nullopt},
      {R"({"turnId":"tu","tokenUsage":{}})", std::nullopt},
      {R"({"turnId":7,"tokenUsage":{"last":{"inputTokens":1}}})", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(apply_codex_token_usage(json::parse(row.params).value(), "tu"), row.counts) << row.params;
}

// Virtual time: the loop's limit counts only the silence of the app-server,
// which reads and says nothing for as long as it is kept (a program that
// ended after a while of real time outlived 180 virtual seconds only on an
// idle machine).
TEST(CodexTurnLoop, OnlySilenceTimesOut) {
  test::TempDir config;
  // cat reads until its input closes and its output is thrown away, so the child stays alive
  // without a word and only the loop's limit can end the wait.
  FakeAppServer silent("cat >/dev/null\n");
  core::runtime::Runtime runtime({.worker_threads = 2, .virtual_time = true});
  CodexRunState state = run_state(config.path(), nullptr);
  auto task = runtime.spawn([&]() -> awaitable<Result<CodexTurnOutcome>> {
    CodexAppServer session = co_await silent.start();
    co_return co_await run_codex_turn_loop(session, state, "th", "tu", nullptr);
  });
  const auto start = runtime.clock().now_monotonic();
  // Each pass moves the clock by one virtual second and then gives the workers a real millisecond
  // to act on it, so 180 virtual seconds pass in a fraction of a real second.
  while (!task.is_finished() && runtime.clock().now_monotonic() - start < 200s) {
    runtime.advance(1s);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_GE(runtime.clock().now_monotonic() - start, 180s);
  auto outcome = std::move(task).join().value();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), "等待 Codex app-server 响应超时");
}

// Virtual time, the program repeating one line every 20 ms of real time: an
// offline Codex's retry notices are no news, so the 180 s still run out; any
// other message is, and then the turn's own bound ends it.
TEST(CodexTurnLoop, RetryNoticesAreNoNewsAndATurnEndsAtItsBound) {
  const std::string retrying = notification(
      "error", R"({"turnId":"tu","willRetry":true,"error":{"message":"Reconnecting... waiting for network"}})");
  const std::string busy = notification("thread/status/changed", R"({"status":{"type":"active"}})");
  // ends_at is the virtual time at which the loop must give up: 180 s of silence for the retry
  // notices, and the turn_limit of 600 s for the busy line.
  struct Row {
    std::string line;
    std::optional<std::chrono::seconds> turn_limit;
    std::chrono::seconds ends_at;
    std::optional<std::string> notice;
  };
  const Row rows[] = {
      {retrying, std::nullopt, 180s, "Reconnecting... waiting for network"},
      {busy, 600s, 600s, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    test::TempDir config;
    // The line stands between single quotes in the shell, so a row's JSON must not contain one. At
    // 20 ms per line and at least 2 ms per virtual second, a line comes about every ten virtual
    // seconds or sooner, far inside the 180 s.
    FakeAppServer repeating("while :; do echo '" + row.line + "'; sleep 0.02; done\n");
    core::runtime::Runtime runtime({.worker_threads = 2, .virtual_time = true});
    CodexRunState state = run_state(config.path(), nullptr);
    state.turn_limit = row.turn_limit;
    const auto start = runtime.clock().now_monotonic();
    // When the loop gave up, not when the program was gone: its end takes real time, which a busy machine stretches.
    std::atomic<bool> looping = false, ended = false;
    // Not atomic: the task writes it once, and the test reads it only after join(), which orders
    // the two.
    std::chrono::nanoseconds took{};
    auto task = runtime.spawn([&]() -> awaitable<Result<CodexTurnOutcome>> {
      CodexAppServer session = co_await repeating.start();
      looping = true;
      auto outcome = co_await run_codex_turn_loop(session, state, "th", "tu", nullptr);
      took = runtime.clock().now_monotonic() - start;
      ended = true;
      co_await kill_codex_app_server(session);
      co_return outcome;
    });
    // The clock stands still until the loop runs, and from its end on each
    // second waits for the loop to see it: a busy machine's slow task is then
    // late in real time only, not in virtual time.
    const auto wait_real = [](const std::atomic<bool>& flag, std::chrono::milliseconds most) {
      for (const auto until = std::chrono::steady_clock::now() + most; !flag && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(1ms);
    };
    wait_real(looping, 60000ms);
    ASSERT_TRUE(looping) << "the program did not start";
    while (!task.is_finished() && runtime.clock().now_monotonic() - start < 900s) {
      runtime.advance(1s);
      // From the expected end on, each step waits up to a real second for the loop to finish.
      // Without that the clock could run past the 10 s of slack checked below while the task was
      // still waiting for a processor.
      if (runtime.clock().now_monotonic() - start >= row.ends_at) {
        wait_real(ended, 1000ms);
      } else {
        std::this_thread::sleep_for(2ms);
      }
    }
    auto outcome = std::move(task).join().value();
    EXPECT_GE(took, row.ends_at);
    EXPECT_LE(took, row.ends_at + 10s);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "等待 Codex app-server 响应超时");
    // The text of the retry notice stays in the state, so a caller can tell why the turn went
    // quiet; the busy row leaves it empty.
    EXPECT_EQ(state.retry_notice, row.notice);
  }
}

// A call that waits 200 s for the user's approval is no silence of the app-server.
TEST(CodexTurnLoop, ALongToolCallIsNoSilence) {
  test::TempDir config;
  const std::string call =
      R"({"id":5,"method":"item/tool/call","params":{"threadId":"th","turnId":"tu","callId":"c1","tool":"write_file","arguments":{}}})";
  FakeAppServer server(say({call}) + kAwaitAnswer + say({delta("a", "written"), completed()}));
  core::runtime::Runtime runtime({.worker_threads = 2, .virtual_time = true});
  // The tool writes only if the approval store allows this call with these arguments; otherwise it
  // returns the refusal as its error.
  auto write = fake_tool("write_file", [](json::Value arguments, std::shared_ptr<ToolContext> context) -> ToolExecution {
    if (auto allowed = require_destructive_approval(context->approval_store, "write_file", arguments); !allowed)
      co_return std::unexpected(allowed.error());
    co_return ToolResult{"write_file", "ok", "ok", std::nullopt, false, 0};
  });
  CodexRunState state = run_state(config.path(), nullptr, {write});
  install_destructive_approval_store(state.tool_context->approval_store);
  auto asked = std::make_shared<std::atomic<bool>>(false);
  // The wait is 200 s of virtual time, deliberately longer than the 180 s of silence that end a
  // turn, so the test fails if the limit keeps running during a tool call.
  state.request_approval = [asked](std::string, DestructiveOperation) -> awaitable<Result<bool>> {
    *asked = true;
    co_await core::runtime::sleep(200s);
    co_return true;
  };
  auto task = runtime.spawn([&]() -> awaitable<Result<CodexTurnOutcome>> {
    CodexAppServer session = co_await server.start();
    co_return co_await run_codex_turn_loop(session, state, "th", "tu", nullptr);
  });
  // Up to 5000 real milliseconds for the call to reach the approval, with the virtual clock
  // standing still meanwhile.
  for (int i = 0; i < 5000 && !*asked; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(*asked);
  // The flag is set just before the sleep begins. This pause lets the timer be armed before the
  // clock moves; otherwise the 200 s could start some steps late.
  std::this_thread::sleep_for(20ms);
  const auto start = runtime.clock().now_monotonic();
  while (!task.is_finished() && runtime.clock().now_monotonic() - start < 400s) {
    runtime.advance(1s);
    std::this_thread::sleep_for(1ms);
  }
  // Shows that the approval really took its 200 s. A reply after that means the loop got past 180
  // s and still read the message that follows the tool's answer.
  EXPECT_GE(runtime.clock().now_monotonic() - start, 200s);
  auto outcome = std::move(task).join().value();
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->text, "written");
}

}  // namespace
}  // namespace orvane::agent::codex
