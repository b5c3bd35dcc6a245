// A learning run against a scripted Chat Completions service on 127.0.0.1:
// the agent reads the dictionary, writes the summary and learns one
// correction through the real learning tools; and the runs that fail, at
// each stage, as the stored run and the detail say.
#include <gtest/gtest.h>

#include <mutex>

#include "core/runtime/runtime.h"
#include "json/read_write.h"
#include "log/log.h"
#include "support/files.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "total_recall/event_store.h"
#include "total_recall/learning/candidates_file.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/learning_run_file.h"
#include "total_recall/learning_run/episode_learning.h"
#include "total_recall/learning_run/learning_run.h"

namespace orvane::total_recall::learning_run {
namespace {

using json::Value;
using learning::TotalRecallLearningDetail;

constexpr std::int64_t kPasteMs = 1714564800000;  // 2024-05-01 12:00 UTC

struct Call {
  std::string id, name;
  Value arguments;
};

std::string chat_reply(std::optional<std::string> text, const std::vector<Call>& calls = {}) {
  Value message{{"role", "assistant"}, {"content", text ? Value(*text) : Value()}};
  for (const Call& call : calls) {
    message["tool_calls"].push_back({{"id", call.id},
                                     {"type", "function"},
                                     {"function", {{"name", call.name}, {"arguments", call.arguments.dump()}}}});
  }
  return Value{{"choices", {{{"index", 0}, {"message", message}, {"finish_reason", "stop"}}}},
               {"usage", {{"prompt_tokens", 100}, {"completion_tokens", 20}}}}
      .dump();
}

class LearningRun : public ::testing::Test {
 protected:
  LearningRun() {
    // A voice paste and the text as sent a second later in the same chat.
    add_event("tr_1714564800000_00000001", kPasteMs, CaptureTrigger::voice_input_paste, "paste");
    add_event("tr_1714564801000_00000002", kPasteMs + 1000, CaptureTrigger::enter_send, "sent");
    services.config_dir = [dir = config.path()]() -> Result<std::filesystem::path> { return dir; };
    services.resolve_model = [this]() -> Result<ai::TotalRecallModelSettings> {
      return ai::TotalRecallModelSettings{model.url("/v1"), "test-model", "deepseek", "sk-test-secret-1234", {}, {}, {}};
    };
    services.tool_context = [dir = config.path()]() -> Result<agent::ToolContext> {
      agent::ToolContext context;
      context.data_dir = dir;
      return context;
    };
    services.emit = [this](std::string_view name, std::string payload) {
      std::lock_guard lock(mutex);
      emitted.emplace_back(name, std::move(payload));
    };
    services.read_history = [](const std::filesystem::path&) { return learning::DictationHistory{}; };
  }

  void add_event(std::string id, std::int64_t ms, CaptureTrigger trigger, std::string_view picture) {
    TotalRecallEvent event;
    event.id = std::move(id);
    event.timestamp_ms = ms;
    event.trigger = trigger;
    event.app = "WeChat";
    event.window = "项目群";
    event.screenshot_path = "memory/.total-recall/assets/2024-05-01/" + event.id + ".jpg";
    event.thumb_path = "memory/.total-recall/thumbs/2024-05-01/" + event.id + ".jpg";
    event.capture_role = "voice_output";
    event.frame_hash = static_cast<std::uint64_t>(ms);
    if (!picture.empty()) test::write_file(config / event.screenshot_path, std::string(picture));
    ASSERT_TRUE(append_total_recall_event(config.path(), event));
    ids.push_back(event.id);
  }

  learning::ReadEpisodeArgs segment() const { return {"WeChat:项目群:1714564800000", kPasteMs, kPasteMs + 1000, ids}; }

  Result<TotalRecallLearningDetail> run(bool retry = false) {
    auto task = runtime.spawn(run_total_recall_direct_learning(services, segment(), retry));
    runtime.drive_until([&] { return task.is_finished(); });
    return std::move(task).join().value();
  }

  void reply(std::string body) { model.on("POST", "/v1/chat/completions", test::HttpReply::json(std::move(body))); }

  void script_a_learning_agent() {
    const std::string id = segment().segment_id;
    reply(chat_reply(std::nullopt, {{"c1", "read_memory_document", {{"document", "dictionary"}}},
                                    {"c2", "write_episode_summary",
                                     {{"segment_id", id}, {"run_id", "r"}, {"summary", "用户在项目群里发了消息。"}}}}));
    reply(chat_reply(std::nullopt, {{"c3", "learn_dictionary",
                                     {{"segment_id", id},
                                      {"ops", {{{"type", "add_replacement"},
                                                {"from", "欧文"},
                                                {"to", "Orvane"},
                                                {"evidence_ids", ids},
                                                {"reason", "语音草稿写成欧文，用户发送时改成了 Orvane"}}}}}}}));
    reply(chat_reply("学习完成"));
  }

  std::vector<std::string> emitted_names() {
    std::lock_guard lock(mutex);
    std::vector<std::string> names;
    for (const auto& [name, payload] : emitted) names.push_back(name);
    return names;
  }

  learning::StoredLearningRun stored_run() {
    return learning::read_learning_run(config.path(), learning::total_recall_file_stem(segment().segment_id))
        .value()
        .value();
  }

  core::runtime::Runtime runtime{{.worker_threads = 0, .virtual_time = true}};
  test::HttpTestServer model;
  test::TempDir config;
  std::vector<std::string> ids;
  LearningRunServices services;
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> emitted;
};

TEST_F(LearningRun, TheAgentLearnsACorrectionAndTheRunRecordsIt) {
  script_a_learning_agent();
  const TotalRecallLearningDetail detail = run().value();
  EXPECT_EQ(detail.status, "completed");
  ASSERT_EQ(detail.memory_writes.size(), 1u);
  EXPECT_EQ(detail.memory_writes[0].target, "memory://dictionary.md");
  EXPECT_EQ(detail.memory_writes[0].count, 1u);
  ASSERT_EQ(detail.steps.size(), 5u);
  EXPECT_EQ(detail.steps[4].detail, "已写入长期记忆 1 条");
  EXPECT_EQ(detail.summary, "用户在项目群里发了消息。");

  const learning::StoredLearningRun run = stored_run();
  EXPECT_EQ(run.status, "completed");
  ASSERT_TRUE(run.usage);
  EXPECT_EQ(run.usage->input_tokens, 300u);
  EXPECT_EQ(run.usage->llm_calls, 3u);
  EXPECT_EQ(run.input_stats->frames_used, 2u);
  EXPECT_NE(test::read_file(config / "memory" / "dictionary.md").find("欧文 → Orvane"), std::string::npos);
  EXPECT_FALSE(test::read_file(config / "memory" / ".learning" / "dictionary.jsonl").empty());
  const auto names = emitted_names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "memory-changed"), 1);
  EXPECT_EQ(names.back(), "total-recall-updated");

  // The two screenshots go with the first message, which numbers them by their events in that order.
  const std::string sent = model.requests().front().body;
  std::size_t images = 0;
  for (std::size_t at = sent.find("\"image_url\""); at != std::string::npos; at = sent.find("\"image_url\"", at + 1))
    ++images;
  EXPECT_EQ(images, 4u);  // each part's type and its object
  const std::size_t evidence = sent.find("image_evidence\\\": [");
  ASSERT_NE(evidence, std::string::npos);
  const std::size_t first = sent.find(ids[0] + "\\\",\\n      \\\"image_index\\\": 1", evidence);
  const std::size_t second = sent.find(ids[1] + "\\\",\\n      \\\"image_index\\\": 2", evidence);
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(second, std::string::npos);
}

TEST_F(LearningRun, FailuresAtEachStage) {
  // The model refuses the key: step 3 holds its words, no usage. The next
  // run's agent answers without writing a summary.
  model.on("POST", "/v1/chat/completions", test::HttpReply::text(R"({"error":{"message":"bad key"}})", 401));
  reply(chat_reply("什么都没写"));
  auto refused = run().value();
  EXPECT_EQ(refused.status, "failed");
  EXPECT_EQ(refused.steps[2].status, "failed");
  EXPECT_FALSE(refused.steps[2].detail->empty());
  EXPECT_FALSE(stored_run().usage);

  // Usage kept, step 4 says what is missing.
  auto silent = run(true).value();
  EXPECT_EQ(silent.status, "failed");
  EXPECT_EQ(silent.steps[1].title, "重试学习");
  EXPECT_EQ(silent.steps[2].status, "completed");
  EXPECT_EQ(silent.steps[3].detail, "记忆学习 Agent 没有通过 write_episode_summary 写入 episode summary");
  EXPECT_TRUE(stored_run().usage);

  // No readable screenshot: no model call at all.
  const std::size_t calls = model.requests().size();
  std::filesystem::remove_all(config / "memory" / ".total-recall" / "assets");
  auto blind = run().value();
  EXPECT_EQ(blind.steps[2].detail, "没有可读取的截图，无法直接学习");
  EXPECT_EQ(blind.steps[3].status, "pending");
  EXPECT_EQ(model.requests().size(), calls);
  EXPECT_EQ(emitted_names().back(), "total-recall-updated");
  EXPECT_EQ(learning_run_id(std::chrono::system_clock::time_point(std::chrono::milliseconds(-5))), "learn_0");
}

TEST_F(LearningRun, ASecondStartOfOneSegmentReturnsTheCurrentDetail) {
  ASSERT_TRUE(services.in_flight->insert(segment().segment_id));
  log::Capture capture;
  auto current = run().value();
  EXPECT_EQ(current.status, "not_started");
  EXPECT_TRUE(model.requests().empty());
  EXPECT_TRUE(emitted_names().empty());
  const auto messages = capture.messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "[TotalRecall] segment " + segment().segment_id + " is already learning; skipping duplicate trigger"),
            messages.end());
}

TEST_F(LearningRun, AnUnknownEpisodeIsRefusedWithNothingAnnounced) {
  auto task = runtime.spawn(run_total_recall_episode_learning(services, "nope", false));
  runtime.drive_until([&] { return task.is_finished(); });
  EXPECT_EQ(std::move(task).join().value().error(), "未找到这段全面回忆");
  EXPECT_TRUE(emitted_names().empty());
}

}  // namespace
}  // namespace orvane::total_recall::learning_run
