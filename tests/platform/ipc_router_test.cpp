#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ipc_router.h"

namespace orvane::platform {
namespace {

using nlohmann::json;

// Records the requests it gets and answers them with `answer`.
class RecordingDispatcher final : public CommandDispatcher {
 public:
  explicit RecordingDispatcher(std::function<void(const CommandRequest&, CommandReply&)> answer = nullptr)
      : answer_(std::move(answer)) {}
  bool runs_on_main_thread(std::string_view command) const override { return command == "on_main"; }
  void dispatch(CommandRequest request, CommandReply reply) override {
    requests.push_back(request);
    if (answer_) {
      answer_(request, reply);
    } else {
      reply(json{{"echo", request.args}});
    }
  }
  std::vector<CommandRequest> requests;

 private:
  std::function<void(const CommandRequest&, CommandReply&)> answer_;
};

class IpcRouterTest : public testing::Test {
 protected:
  // Worker tasks wait in a queue until the test runs them, so it can see where a command ran.
  IpcRouter router{application, framework, [this](std::function<void()> task) { queued.push_back(std::move(task)); }};

  void send(std::string_view window, std::string_view message) {
    router.handle_message(window, true, message, [this](IpcReply reply) { replies.push_back(reply); });
  }
  void run_workers() {
    auto tasks = std::move(queued);
    queued.clear();
    for (auto& task : tasks) task();
  }

  RecordingDispatcher application;
  RecordingDispatcher framework;
  std::vector<std::function<void()>> queued;
  std::vector<IpcReply> replies;
};

TEST_F(IpcRouterTest, CommandsRunOnTheWorkersUnlessMarkedMainThread) {
  send("main", R"({"page":"load-1","id":1,"cmd":"get_config","args":{"deviceId":"x"}})");
  EXPECT_TRUE(application.requests.empty());
  ASSERT_EQ(queued.size(), 1u);
  run_workers();
  ASSERT_EQ(application.requests.size(), 1u);
  EXPECT_EQ(application.requests[0].window_label, "main");
  EXPECT_EQ(application.requests[0].args, json({{"deviceId", "x"}}));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].id, 1u);
  EXPECT_EQ(replies[0].page, "load-1") << "the reply names the page load the call came from";
  EXPECT_TRUE(replies[0].ok);
  EXPECT_EQ(json::parse(replies[0].json), json({{"echo", {{"deviceId", "x"}}}}));

  send("main", R"({"id":2,"cmd":"on_main"})");
  EXPECT_TRUE(queued.empty());
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(application.requests.back().args, json::object()) << "no arguments means an empty object";
}

TEST_F(IpcRouterTest, FailuresRejectWithTheMessageText) {
  RecordingDispatcher failing([](const CommandRequest&, CommandReply& reply) { reply(fail("CONFIG_INVALID")); });
  IpcRouter direct(failing, framework, [](std::function<void()> task) { task(); });
  direct.handle_message("main", true, R"({"id":7,"cmd":"save_config","args":{}})",
                        [this](IpcReply reply) { replies.push_back(reply); });
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].ok);
  EXPECT_EQ(json::parse(replies[0].json), "CONFIG_INVALID");
}

TEST_F(IpcRouterTest, FrameworkCommandsAreCheckedAgainstTheWindowGrants) {
  send("overlay", R"({"page":"load-2","id":3,"cmd":"plugin:window|hide","args":{}})");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].ok);
  EXPECT_EQ(replies[0].page, "load-2");
  EXPECT_EQ(json::parse(replies[0].json), "Command plugin:window|hide not allowed by ACL");
  EXPECT_TRUE(queued.empty()) << "a refused call runs nothing";

  send("tray-menu", R"({"id":4,"cmd":"plugin:window|hide","args":{}})");
  run_workers();
  EXPECT_EQ(framework.requests.size(), 1u);
  EXPECT_TRUE(application.requests.empty());
}

TEST_F(IpcRouterTest, PagesOutsideTheApplicationReachNoFrameworkCommand) {
  router.handle_message("main", false, R"({"id":5,"cmd":"plugin:app|version"})",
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

  send("main", R"({"id":8,"cmd":"append_chunk","body":"\u0100"})");
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_FALSE(replies[1].ok);
}

TEST_F(IpcRouterTest, UnreadableMessagesAreDroppedAndBadArgumentsRejected) {
  for (const char* message : {"", "not json", "[]", R"({"cmd":"x"})", R"({"id":-1,"cmd":"x"})", R"({"id":1})",
                              R"({"page":7,"id":1,"cmd":"x"})"}) {
    send("main", message);
  }
  // Nesting far beyond the reader's limit is refused instead of exhausting the stack.
  send("main", R"({"id":3,"cmd":"x","args":)" + std::string(200000, '[') + std::string(200000, ']') + "}");
  EXPECT_TRUE(replies.empty());
  EXPECT_TRUE(queued.empty());

  send("main", R"({"id":9,"cmd":"x","args":[1,2]})");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].ok);
}

TEST_F(IpcRouterTest, ASecondReplyOfTheSameCallIsIgnored) {
  RecordingDispatcher twice([](const CommandRequest&, CommandReply& reply) {
    reply(json(1));
    reply(json(2));
  });
  IpcRouter direct(twice, framework, [](std::function<void()> task) { task(); });
  direct.handle_message("main", true, R"({"id":1,"cmd":"x"})", [this](IpcReply reply) { replies.push_back(reply); });
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].json, "1");
}

}  // namespace
}  // namespace orvane::platform
