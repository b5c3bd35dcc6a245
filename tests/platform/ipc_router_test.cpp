/*
 * Drives an IpcRouter with the messages a page's bridge would post, and checks which dispatcher
 * gets each call and what is answered. The fixture's runtime has no worker threads, so a call that
 * passes the router's checks stays queued until the test runs the workers, while a refusal is
 * already in the replies before that. Messages go in through the send helpers, which add the
 * router's key unless the raw one is used. Answers from every router a test builds land in one
 * shared list, in the order they are given.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/runtime/task_waits.h"
#include "log/log.h"
#include "platform/ipc_router.h"

namespace orvane::platform {
namespace {

using nlohmann::json;

using core::runtime::CancellationToken;

// Records the requests it gets and answers them with `answer`; "wait" waits
// until its page's token is cancelled, then records that.
class RecordingDispatcher final : public CommandDispatcher {
 public:
  // Without an answer function the std::function is empty, and dispatch echoes the arguments
  // instead.
  explicit RecordingDispatcher(std::function<Result<CommandOutput>(const CommandRequest&)> answer = nullptr)
      : answer_(std::move(answer)) {}
  // Both parameters are taken by value, so the coroutine's frame owns them and they stay valid
  // while "wait" is suspended.
  CommandTask dispatch(CommandRequest request, CancellationToken cancel) override {
    // Recorded before any suspension or answer, so a call that waits, fails or throws still shows
    // up here.
    requests.push_back(request);
    if (request.command == "wait") {
      co_await core::runtime::wait_cancelled(cancel);
      cancelled.push_back(request.window_label);
      co_return fail("cancelled");
    }
    if (answer_) co_return answer_(request);
    co_return json{{"echo", request.args}};
  }
  std::vector<CommandRequest> requests;
  std::vector<std::string> cancelled;

 private:
  // May throw: the exception then leaves through the dispatch coroutine, which is how a throwing
  // command is tested.
  std::function<Result<CommandOutput>(const CommandRequest&)> answer_;
};

class IpcRouterTest : public testing::Test {
 protected:
  void send(std::string_view window, std::string_view message) { send_to(router, window, message); }
  // The message as the top frame's bridge script sends it: with the router's invoke key.
  void send_to(IpcRouter& target, std::string_view window, std::string_view message) {
    send_raw(target, window, with_key(target, message));
  }
  // Sends the text unchanged, marked as coming from one of the application's own pages (the true
  // argument).
  void send_raw(IpcRouter& target, std::string_view window, std::string_view message) {
    target.handle_message(window, true, message, [this](IpcReply reply) { replies.push_back(reply); });
  }
  // Splices the key in as the first member: {"id":1} becomes {"key":"K","id":1}. The object needs
  // at least one member, as {} would end in a stray comma and no longer parse. Text that is not an
  // object passes through without a key.
  static std::string with_key(const IpcRouter& target, std::string_view message) {
    if (!message.starts_with('{')) return std::string(message);
    return R"({"key":")" + target.invoke_key() + R"(",)" + std::string(message.substr(1));
  }
  // The test thread drives the runtime, so it sees where a command ran.
  void run_workers() { runtime.run_until_idle(); }

  // Destroyed in the application's order: router, runtime, then the dispatchers its tasks use.
  RecordingDispatcher application;
  RecordingDispatcher framework;
  // With zero workers nothing runs in the background, so a test can check the state between
  // sending a call and running it.
  core::runtime::Runtime runtime{[] {
    core::runtime::RuntimeOptions options;
    options.worker_threads = 0;
    return options;
  }()};
  IpcRouter router{application, framework, runtime};
  std::vector<IpcReply> replies;
};

TEST_F(IpcRouterTest, CommandsRunAsTasksAndAnswerTheirPageLoad) {
  send("main", R"({"page":"load-1","id":1,"cmd":"get_config","args":{"deviceId":"x"}})");
  // Handling the message only queues the call; the dispatcher has not been entered yet.
  EXPECT_TRUE(application.requests.empty());
  run_workers();
  ASSERT_EQ(application.requests.size(), 1u);
  EXPECT_EQ(application.requests[0].window_label, "main");
  EXPECT_EQ(application.requests[0].args, json({{"deviceId", "x"}}));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].id, 1u);
  EXPECT_EQ(replies[0].page, "load-1") << "the reply names the page load the call came from";
  EXPECT_TRUE(replies[0].ok);
  EXPECT_EQ(json::parse(replies[0].json), json({{"echo", {{"deviceId", "x"}}}}));

  send("main", R"({"page":"load-1","id":2,"cmd":"get_config"})");
  run_workers();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(application.requests.back().args, json::object()) << "no arguments means an empty object";
}

TEST_F(IpcRouterTest, BytesAndJsonTextReachThePageAsWritten) {
  RecordingDispatcher answers([](const CommandRequest& request) -> Result<CommandOutput> {
    // The explicit length 6 keeps the zero byte, where a plain C string would end after RIFF. The
    // page gets the bytes as a JSON array of numbers, R being 82 and 0xff 255.
    if (request.command == "get_recording_audio") return CommandOutput::bytes(std::string("RIFF\0\xff", 6));
    return CommandOutput::json_text(R"({"records":[{"text":"你好"}]})");
  });
  IpcRouter bytes_router{answers, framework, runtime};
  send_to(bytes_router, "main", R"({"page":"p","id":1,"cmd":"get_recording_audio"})");
  send_to(bytes_router, "main", R"({"page":"p","id":2,"cmd":"get_transcriptions"})");
  while (replies.size() < 2) run_workers();  // the bytes' text is written on the blocking pool
  // The text answer does not wait for the blocking pool and may arrive before the bytes, so the
  // replies are put in order of their ids first.
  std::ranges::sort(replies, {}, &IpcReply::id);
  EXPECT_EQ(replies[0].json, "[82,73,70,70,0,255]");
  EXPECT_EQ(replies[1].json, R"({"records":[{"text":"你好"}]})");
}

TEST_F(IpcRouterTest, ReloadingOrClosingAPageCancelsItsCallsOnly) {
  send("main", R"({"page":"load-1","id":1,"cmd":"wait"})");
  send("overlay", R"({"page":"load-9","id":1,"cmd":"wait"})");
  run_workers();
  EXPECT_TRUE(application.cancelled.empty());

  // A new page id from the same window is what tells the router that load-1 is gone; its waiting
  // call is cancelled although no unload was reported.
  send("main", R"({"page":"load-2","id":1,"cmd":"get_config"})");  // main reloaded
  run_workers();
  EXPECT_EQ(application.cancelled, std::vector<std::string>{"main"});

  send("main", R"({"page":"load-2","id":2,"cmd":"wait"})");
  run_workers();
  router.page_unloaded("main");
  run_workers();
  EXPECT_EQ(application.cancelled, (std::vector<std::string>{"main", "main"}));
  // One reply from get_config and one from each of main's two cancelled waits, which still answer
  // because the router lives.
  EXPECT_EQ(replies.size(), 3u);  // the overlay's call still runs
}

TEST_F(IpcRouterTest, DestroyingTheRouterEndsItsCallsWithoutAnswering) {
  {
    IpcRouter short_lived(application, framework, runtime);
    send_to(short_lived, "main", R"({"page":"load-1","id":1,"cmd":"wait"})");
    run_workers();
  }
  // Gives the call a chance to run on after its router is gone, so a late answer would show up in
  // the replies.
  run_workers();
  EXPECT_TRUE(replies.empty());
}

// The error text crosses as a JSON string, so it is parsed before it is compared.
TEST_F(IpcRouterTest, FailuresRejectWithTheMessageText) {
  RecordingDispatcher failing([](const CommandRequest&) -> Result<json> { return fail("CONFIG_INVALID"); });
  IpcRouter direct(failing, framework, runtime);
  send_to(direct, "main", R"({"id":7,"cmd":"save_config","args":{}})");
  run_workers();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].ok);
  EXPECT_EQ(json::parse(replies[0].json), "CONFIG_INVALID");
}

TEST_F(IpcRouterTest, FrameworkCommandsAreCheckedAgainstTheWindowGrants) {
  send("overlay", R"({"page":"load-2","id":3,"cmd":"plugin:window|hide","args":{}})");
  // The refusal is answered inside handle_message, before any worker runs.
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].ok);
  EXPECT_EQ(replies[0].page, "load-2");
  EXPECT_EQ(json::parse(replies[0].json), "Command plugin:window|hide not allowed by ACL");
  run_workers();
  EXPECT_TRUE(framework.requests.empty()) << "a refused call runs nothing";

  // The same command from a window that is granted it reaches the framework dispatcher and not the
  // application's.
  send("tray-menu", R"({"id":4,"cmd":"plugin:window|hide","args":{}})");
  run_workers();
  EXPECT_EQ(framework.requests.size(), 1u);
  EXPECT_TRUE(application.requests.empty());
}

TEST_F(IpcRouterTest, PagesOutsideTheApplicationReachNoFrameworkCommand) {
  // The key is right, so the refusal comes from the false argument, which marks the page as
  // foreign.
  router.handle_message("main", false, with_key(router, R"({"id":5,"cmd":"plugin:app|version"})"),
                        [this](IpcReply reply) { replies.push_back(reply); });
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].ok);
}

TEST_F(IpcRouterTest, RawBodiesArriveAsBytesWithTheirHeaders) {
  // Bytes 0x00, 0xC8 and 0xFF travel as the code points U+0000, U+00C8 and U+00FF.
  send("main", R"({"id":6,"cmd":"append_chunk","body":"\u0000\u00c8\u00ff","headers":{"x-orvane-upload-id":"u1"}})");
  run_workers();
  ASSERT_EQ(application.requests.size(), 1u);
  EXPECT_EQ(application.requests[0].raw_body, std::string("\x00\xC8\xFF", 3));
  EXPECT_THAT(application.requests[0].headers, testing::ElementsAre(testing::Pair("x-orvane-upload-id", "u1")));

  // U+0100 is one above the largest value a byte can hold, so the body is rejected at once and no
  // command runs.
  send("main", R"({"id":8,"cmd":"append_chunk","body":"\u0100"})");
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_FALSE(replies[1].ok);

  // A call that sent JSON where bytes belong keeps its headers, so the command can say so.
  send("main", R"({"id":9,"cmd":"append_chunk","args":{"chunk":[1]},"headers":{"x-orvane-upload-id":"u1"}})");
  run_workers();
  ASSERT_EQ(application.requests.size(), 2u);
  EXPECT_EQ(application.requests[1].raw_body, std::nullopt);
  EXPECT_THAT(application.requests[1].headers, testing::ElementsAre(testing::Pair("x-orvane-upload-id", "u1")));
}

TEST_F(IpcRouterTest, UnreadableMessagesAreDroppedAndBadArgumentsRejected) {
  // The objects get a valid key from send, so each is dropped for its own defect: no id, a
  // negative id, no command, or a page that is not text.
  for (const char* message : {"", "not json", "[]", R"({"cmd":"x"})", R"({"id":-1,"cmd":"x"})", R"({"id":1})",
                              R"({"page":7,"id":1,"cmd":"x"})"}) {
    send("main", message);
  }
  // Nesting far beyond the reader's limit is refused instead of exhausting the stack.
  send("main", R"({"id":3,"cmd":"x","args":)" + std::string(200000, '[') + std::string(200000, ']') + "}");
  run_workers();
  EXPECT_TRUE(replies.empty());
  EXPECT_TRUE(application.requests.empty());

  // Here the id is readable, so the page can be told: arguments that are not an object are
  // rejected with a reply rather than dropped.
  send("main", R"({"id":9,"cmd":"x","args":[1,2]})");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].ok);
}

TEST_F(IpcRouterTest, CallsWithoutThisLaunchsInvokeKeyAreDroppedUnanswered) {
  IpcRouter other(application, framework, runtime);
  EXPECT_EQ(router.invoke_key().size(), 32u);
  EXPECT_NE(router.invoke_key(), other.invoke_key());
  // In turn: no key, an empty one, one that is not text, and another router's valid key for an
  // application and a framework command.
  for (const std::string& message : {std::string(R"({"id":1,"cmd":"get_config"})"),
                                     std::string(R"({"key":"","id":2,"cmd":"get_config"})"),
                                     std::string(R"({"key":7,"id":3,"cmd":"get_config"})"),
                                     with_key(other, R"({"id":4,"cmd":"get_config"})"),
                                     with_key(other, R"({"id":5,"cmd":"plugin:window|hide","args":{}})")}) {
    send_raw(router, "main", message);
  }
  run_workers();
  EXPECT_TRUE(replies.empty());
  EXPECT_TRUE(application.requests.empty());
  EXPECT_TRUE(framework.requests.empty());

  // The same command with the right key runs, so the key alone decided the drops above.
  send("main", R"({"id":6,"cmd":"get_config"})");
  run_workers();
  EXPECT_EQ(application.requests.size(), 1u);
}

// A framed page posting in a loop costs a line a minute per window, with the
// number dropped since the line before.
TEST_F(IpcRouterTest, KeylessCallsAreLoggedOnceAMinutePerWindowWithTheirCount) {
  // Virtual time moves only through advance, so the test crosses the minute exactly and without
  // waiting.
  core::runtime::Runtime timed{[] {
    core::runtime::RuntimeOptions options;
    options.worker_threads = 0;
    options.virtual_time = true;
    return options;
  }()};
  IpcRouter flooded(application, framework, timed);
  log::Capture log;
  const std::string keyless = R"({"page":"f","id":1,"cmd":"report","args":{}})";
  // The first call is logged at once with count 1. The other 99999, the one at 59 seconds and the
  // one at 60 seconds make the 100001 of main's next line.
  for (int i = 0; i < 100000; ++i) send_raw(flooded, "main", keyless);
  // Text that is no JSON counts as a keyless call too, and this window has its own count and
  // minute.
  send_raw(flooded, "notification", "not json");
  timed.advance(std::chrono::seconds(59));
  send_raw(flooded, "main", keyless);
  timed.advance(std::chrono::seconds(1));
  send_raw(flooded, "main", keyless);
  timed.run_until_idle();

  EXPECT_THAT(log.messages(), testing::ElementsAre("[IPC] Dropped 1 call(s) of window main without the invoke key",
                                                   "[IPC] Dropped 1 call(s) of window notification without the invoke key",
                                                   "[IPC] Dropped 100001 call(s) of window main without the invoke key"));
  EXPECT_TRUE(replies.empty());
  EXPECT_TRUE(application.requests.empty());
}

TEST_F(IpcRouterTest, ACommandThatThrowsRejectsWithItsMessage) {
  RecordingDispatcher throwing([](const CommandRequest&) -> Result<json> { throw std::runtime_error("disk gone"); });
  IpcRouter direct(throwing, framework, runtime);
  send_to(direct, "main", R"({"id":1,"cmd":"x"})");
  run_workers();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].ok);
  // Compared as raw text, quotes included: the exception's message arrives as a JSON string, like
  // an ordinary failure.
  EXPECT_EQ(replies[0].json, R"("disk gone")");
}

}  // namespace
}  // namespace orvane::platform
