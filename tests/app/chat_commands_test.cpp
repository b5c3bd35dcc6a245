// The chat window's four commands through the dispatcher on a temporary
// configuration folder: the stored session as the page gets it, a clear that
// a running chat refuses, stops, and answers to the pending approval.
#include <gtest/gtest.h>

#include <fstream>

#include "app_fixture.h"
#include "chat/chat_services.h"
#include "chat/records_json.h"
#include "core/config_dir.h"
#include "state/app_state.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::app {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// The test keeps its own handle on the chat services it hands to the application, so it can claim
// a run or open an approval directly and then watch the commands react to the same object.
struct ChatDispatch : ::testing::Test {
  ChatDispatch() {
    app.states.state.manage(state);
    app.states.chat.manage(chat);
  }
  Result<Json> call(std::string command, Json args = Json::object()) {
    return app.invoke(std::move(command), std::move(args));
  }
  fs::path config_dir() const { return base / "Orvane"; }
  fs::path session_file() const { return chat::chat_session_file(config_dir()); }

  // The order of these members matters: the override needs the folder's path, and the application,
  // declared last, is destroyed first, while its configuration folder still exists.
  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
  std::shared_ptr<state::AppState> state = state::new_app_state();
  std::shared_ptr<chat::ChatServices> chat = std::make_shared<chat::ChatServices>();
  test::FakeApp app;
};

TEST_F(ChatDispatch, LoadAnswersTheStoredSessionInRecordOrder) {
  auto fresh = call("load_chat_session");
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_EQ((*fresh)["messages"], Json::array());
  EXPECT_EQ((*fresh)["session_id"].get<std::string>().size(), 36u);
  // Loading without a stored session answers a new one but writes no session file; the memory
  // folder is filled all the same.
  EXPECT_FALSE(fs::exists(session_file()));
  EXPECT_TRUE(fs::exists(config_dir() / "memory" / ".system" / "SOUL.md"));

  fs::create_directories(session_file().parent_path());
  const std::string stored = R"({"session_id":"s","created_at":1,"updated_at":2,"messages":[{"id":"m","role":"user",)"
                             R"("content":[{"type":"text","text":"你好"}],"timestamp":3}],"future":1})";
  std::ofstream(session_file()) << stored;
  // Compared as text, because parsing into Json would sort the keys and hide their order. The
  // unknown key "future" has to come through as well.
  EXPECT_EQ(app.invoke_text("load_chat_session").value(), stored);
}

TEST_F(ChatDispatch, ClearIsRefusedWhileAChatRunsAndStopsCountOnce) {
  ASSERT_TRUE(chat->sessions.persist_chat_session(config_dir(), chat::new_chat_session()));
  EXPECT_EQ(call("stop_chat_message").value(), Json(false));
  // The claim stands in for a running chat; no model or worker takes part.
  auto claim = chat->running.start().value();
  EXPECT_EQ(call("clear_chat_session").error(), "已有助理任务正在运行，请先停止当前任务");
  EXPECT_TRUE(fs::exists(session_file()));
  EXPECT_EQ(call("stop_chat_message").value(), Json(true));
  // The first stop only asks the run to end, so a second finds nothing left to stop. The run still
  // counts as running, and the clear stays refused until finish() gets the claim's run id.
  EXPECT_EQ(call("stop_chat_message").value(), Json(false));
  EXPECT_EQ(call("clear_chat_session").error(), "已有助理任务正在运行，请先停止当前任务");
  ASSERT_TRUE(chat->running.finish(claim.run_id));
  EXPECT_EQ(call("clear_chat_session").value(), Json(nullptr));
  EXPECT_FALSE(fs::exists(session_file()));
  // Clearing when no file is left succeeds too.
  EXPECT_EQ(call("clear_chat_session").value(), Json(nullptr));
}

TEST_F(ChatDispatch, ResolveAnswersThePendingApprovalByItsId) {
  EXPECT_EQ(call("resolve_chat_approval", {{"approvalId", "nope"}, {"approved", true}}).error(), "这项审批已失效");
  // The id is unknown here as well, yet the error names the argument: arguments are checked before
  // the approval is looked up.
  EXPECT_EQ(call("resolve_chat_approval", {{"approvalId", "nope"}}).error(),
            "invalid args `approved` for command `resolve_chat_approval`: command resolve_chat_approval missing "
            "required key approved");
  EXPECT_EQ(call("resolve_chat_approval", {{"approvalId", "nope"}, {"approved", "yes"}}).error(),
            "invalid args `approved` for command `resolve_chat_approval`: invalid type: string \"yes\", expected a "
            "boolean");
  auto opened = chat->approvals.open(app.events);
  ASSERT_TRUE(opened);
  EXPECT_EQ(call("resolve_chat_approval", {{"approvalId", opened->guard.approval_id()}, {"approved", true}}).value(),
            Json(nullptr));
  // try_recv does not wait, so the decision must have been delivered by the time the command
  // answered.
  EXPECT_EQ(opened->answer.try_recv().value(), chat::ChatApprovalDecision::approved);
}

}  // namespace
}  // namespace orvane::app
