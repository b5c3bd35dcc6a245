// A clear of the Total Recall store while a learning run waits on a slow
// model (a scripted service on 127.0.0.1 that answers after three seconds
// with a summary and a note update): the run is cancelled before anything
// goes, and ten seconds later the store is still empty, the note unchanged
// and the run ended as cancelled.
#include <gtest/gtest.h>

#include <thread>

#include "learning_run_fixture.h"

namespace orvane::total_recall::learning_run {
namespace {

using namespace std::chrono_literals;
using test_fixture::chat_reply;
using LearningStoreClear = test_fixture::LearningRunFixture;

TEST_F(LearningStoreClear, AClearDuringASlowRunCancelsItAndNothingComesBack) {
  const std::filesystem::path note = config / "memory" / "knowledge" / "项目.md";
  test::write_file(note, "# 项目\n\n旧内容\n");
  const std::string id = segment().segment_id;
  test::HttpReply slow = test::HttpReply::json(chat_reply(
      std::nullopt, {{"c1", "write_episode_summary", {{"segment_id", id}, {"run_id", "r"}, {"summary", "项目群的消息。"}}},
                     {"c2", "update_knowledge_note",
                      {{"segment_id", id},
                       {"target_document", "memory/knowledge/项目.md"},
                       {"mode", "append"},
                       {"append_content", "## 新节\n学到的内容"},
                       {"evidence_ids", {ids[1]}},
                       {"confidence", 0.9},
                       {"risk", "low"},
                       {"reason", "项目群里谈到了项目"}}}}));
  slow.head_delay = 3s;
  model.on("POST", "/v1/chat/completions", slow);
  reply(chat_reply("学习完成"));

  core::runtime::Runtime real{{.worker_threads = 2}};
  auto learning = real.spawn(run_total_recall_direct_learning(services, segment(), false));
  ASSERT_TRUE(model.wait_for_requests(1, 10s));
  std::this_thread::sleep_for(1s);
  const auto cleared_at = std::chrono::steady_clock::now();
  auto clearing = real.spawn(clear_total_recall_store(services, 10s));
  const auto cleared = std::move(clearing).join();
  ASSERT_TRUE(cleared && *cleared) << (cleared && !*cleared ? cleared->error() : "aborted");
  EXPECT_TRUE(services.in_flight->empty());  // the run had returned before the store went

  std::this_thread::sleep_until(cleared_at + 10s);
  EXPECT_FALSE(std::filesystem::exists(config / "memory" / ".total-recall"));
  EXPECT_EQ(test::read_file(note), "# 项目\n\n旧内容\n");
  ASSERT_TRUE(learning.is_finished());
  const auto outcome = std::move(learning).join();
  ASSERT_TRUE(outcome);
  if (*outcome) {
    EXPECT_EQ((*outcome)->status, "failed");
  } else {
    EXPECT_EQ(outcome->error(), learning::kLearningCancelled);
  }
}

}  // namespace
}  // namespace orvane::total_recall::learning_run
