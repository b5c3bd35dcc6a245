// Total Recall learns unasked in the real executable: the user types in the
// chosen window (keys of an ordinary keyboard on a nested display), sends
// with Enter and goes to another program; the segment closes, a model
// service on this machine, scripted as the learning agent, writes its
// summary, and the episode ends "completed". Its first summary is nothing
// but a token (refused), its second quotes the chat's product, password and
// keys: the stored summary keeps the product and hides every value, and
// neither summary's value is in the app's log files or its console. A run cut short by a killed
// process is found at the next start and ends "failed" with its episode.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e/total_recall_learning_desktop.h"
#include "support/files.h"

namespace orvane {
namespace total_recall_learning_test {

using namespace std::chrono_literals;
using nlohmann::json;

using test::TotalRecallLearning;
using test::agent_reply;

TEST_F(TotalRecallLearning, ASentMessageIsLearnedAfterTheUserLeavesAndAKilledRunFailsAtTheNextStart) {
  const std::string refused_token = "ghp_8Zk2Lq7Xv4Rt9Wm1Ny6Bp3Kd5Fg0Js2Hc7a";
  const std::string masked_key = "Xk9mQ2vL7pR4tW8y";
  const std::string password = "Kd7#mq2Vx";
  const std::string openai_key = "sk-proj-Q7mV2xL9kWz4Rt8Ny6Bp3Kd5Fg0Js2Hc";
  const std::string chat = "Orvexa-42 ships Friday. Staging db password: " + password + ". The OpenAI key is " + openai_key;
  const std::string quoting = "用户在测试窗口里说 Orvexa-42 改到周五发布。\n" + chat + "\n新的 token 是 " + masked_key;
  for (const std::string& summary : {refused_token, quoting}) {
    model.on("POST", "/v1/chat/completions",
             test::HttpReply::json(agent_reply(
                 "", "write_episode_summary",
                 {{"segment_id", "this segment"}, {"run_id", "this run"}, {"summary", summary}})));
  }
  model.on("POST", "/v1/chat/completions", test::HttpReply::json(agent_reply("学习完成")));
  const std::string outer = display.name();
  std::unique_ptr<test::RunningChild> app;
  ASSERT_NO_FATAL_FAILURE(start_beside_test_window(app));

  setenv("DISPLAY", outer.c_str(), 1);  // xdotool now types into the Xephyr window
  ASSERT_NO_FATAL_FAILURE(type_and_send(chat));
  ASSERT_TRUE(stored("enter_send")) << events_text() << app->output();

  // Another program in front: the segment closes 10 to 20 s later and is learned.
  test::RunningChild other({"/usr/bin/xmessage", "-geometry", "480x320", "-title", "other-program", "another program"},
                           nested_environment());
  ASSERT_NO_FATAL_FAILURE(xdotool_inside("search --sync --onlyvisible --name '^other-program$' windowactivate --sync"));
  const auto learned = episode_with_status("completed", 60s);
  ASSERT_TRUE(learned) << stored_text() << app->output();
  EXPECT_EQ((*learned)["closed_reason"], "app_leave_timeout");
  ASSERT_TRUE(learned->contains("run_id")) << learned->dump();
  EXPECT_EQ((*learned)["summary_uri"].get<std::string>().rfind("recall://summary/", 0), 0u) << learned->dump();
  std::string summaries;
  for (const auto& entry : std::filesystem::directory_iterator(root() / "agent" / "summaries"))
    summaries += test::read_file(entry.path());
  EXPECT_NE(summaries.find("Orvexa-42 改到周五发布"), std::string::npos) << summaries;
  for (const std::string& value : {password, openai_key, masked_key})
    EXPECT_EQ(summaries.find(value), std::string::npos) << summaries;
  std::size_t completed_runs = 0;
  for (const auto& [name, run] : runs())
    completed_runs += run["status"] == "completed" && run["run_id"] == (*learned)["run_id"];
  EXPECT_EQ(completed_runs, 1u) << stored_text();
  // The captured frames went to the model as images, each named in the message by its event.
  const std::string first_request = model.requests().at(0).body;
  EXPECT_NE(first_request.find("data:image/jpeg;base64,"), std::string::npos);
  EXPECT_NE(first_request.find("image_evidence"), std::string::npos);
  other.stop(SIGTERM, 5s);
  // The console read through the end of the run: the refusal and the answer that closed it.
  EXPECT_TRUE(app->wait_for_output("[Agent] Tool error for write_episode_summary", 10s)) << app->output();
  EXPECT_TRUE(app->wait_for_output("[Agent] Direct text response", 10s)) << app->output();
  for (const std::string& value : {refused_token, masked_key}) {
    EXPECT_EQ(app->output().find(value), std::string::npos) << value;
    for (const auto& entry : std::filesystem::directory_iterator(config_dir() / "logs"))
      EXPECT_EQ(test::read_file(entry.path()).find(value), std::string::npos) << value << " in " << entry.path();
  }

  // The next run's model holds its answer; the user writes again and turns
  // to the terminal, whose first frame closes the segment at once.
  const std::size_t answered = model.requests().size();
  model.set_gate([](const test::RecordedRequest&) -> std::optional<test::HttpReply> {
    test::HttpReply held = test::HttpReply::json(agent_reply("学习完成"));
    held.hold_at = 0;
    return held;
  });
  ASSERT_NO_FATAL_FAILURE(
      xdotool_inside("search --sync --onlyvisible --name '^Orvane paste target$' windowactivate --sync"));
  ASSERT_NO_FATAL_FAILURE(type_and_send("and bring the map"));
  ASSERT_TRUE(test::eventually([&] {
    std::size_t sends = 0;
    for (const auto& event : events()) sends += event["trigger"] == "enter_send";
    return sends == 2;
  })) << events_text();
  test::RunningChild terminal({"/usr/bin/xterm", "-T", "Second chat"}, nested_environment());
  ASSERT_TRUE(model.wait_for_requests(answered + 1, 60s)) << stored_text() << app->output();
  const auto learning = episode_with_status("learning", 60s);
  ASSERT_TRUE(learning) << stored_text();
  EXPECT_EQ((*learning)["closed_reason"], "closure");
  app->stop(SIGKILL, 10s);
  app.reset();
  terminal.stop(SIGTERM, 5s);

  test::RunningChild again({ORVANE_EXECUTABLE}, nested_environment());
  const auto failed = episode_with_status("failed", 30s);
  ASSERT_TRUE(failed) << stored_text() << again.output();
  EXPECT_EQ(failed->value("id", ""), learning->value("id", ""));
  std::size_t learning_runs = 0, failed_runs = 0;
  for (const auto& [name, run] : runs()) {
    learning_runs += run["status"] == "learning";
    failed_runs += run["status"] == "failed";
  }
  EXPECT_EQ(learning_runs, 0u) << stored_text();
  EXPECT_EQ(failed_runs, 1u) << stored_text();
  EXPECT_EQ(episode_with_status("completed", 0s).value_or(json()).value("id", ""), learned->value("id", ""));
  EXPECT_EQ(again.stop(SIGTERM, 30s), 0) << again.output();
}

}  // namespace total_recall_learning_test
}  // namespace orvane
