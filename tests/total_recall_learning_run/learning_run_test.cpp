// A learning run against a scripted Chat Completions service on 127.0.0.1:
// the agent reads the dictionary, writes the summary and learns one
// correction through the real learning tools; and the runs that fail, at
// each stage, as the stored run and the detail say.
#include <gtest/gtest.h>

#include "learning_run_fixture.h"
#include "log/log.h"
#include "support/stored_secrets.h"
#include "total_recall/learning/learning_records_json.h"
#include "total_recall_learning_run/episode_learning.h"

namespace orvane::total_recall::learning_run {
namespace {

using test_fixture::chat_reply;
using LearningRun = test_fixture::LearningRunFixture;
using json::Value;
using learning::TotalRecallLearningDetail;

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

// A model that writes without bounds: 20,000 made-up evidence ids and a
// 3 MB reason, on a dictionary rule and a note's update, leave the
// candidates file, the learning history and the detail under 100 KB each,
// and the rule learned beside them in the same call is written.
TEST_F(LearningRun, WhatTheModelWritesIsKeptBounded) {
  const std::string id = segment().segment_id;
  std::vector<std::string> made_up;
  for (int i = 0; i < 20000; ++i) made_up.push_back("tr_1714564800000_" + std::to_string(10000000 + i));
  std::string reason = "语音草稿写成欧文，用户发送时改成了 Orvane。";
  while (reason.size() < 3'000'000) reason += "因为这个原因很长。";
  const Value rule = {{"type", "add_replacement"}, {"from", "欧文"}, {"to", "Orvane"}, {"evidence_ids", ids},
                      {"reason", "语音草稿写成欧文，用户发送时改成了 Orvane"}};
  Value forged = rule;
  forged["evidence_ids"] = made_up;
  Value long_reason = rule;
  long_reason["to"] = "Orvane App";
  long_reason["reason"] = reason;
  test::write_file(config / "memory" / "knowledge" / "项目.md", "# 项目\n\n开头\n");
  reply(chat_reply(std::nullopt, {{"c1", "write_episode_summary",
                                   {{"segment_id", id}, {"run_id", "r"}, {"summary", "用户在项目群里发了消息。"}}},
                                  {"c2", "learn_dictionary", {{"segment_id", id}, {"ops", {forged, long_reason, rule}}}},
                                  {"c3", "update_knowledge_note",
                                   {{"segment_id", id},
                                    {"target_document", "memory/knowledge/项目.md"},
                                    {"mode", "append"},
                                    {"append_content", "## 进展\n上线了"},
                                    {"evidence_ids", made_up},
                                    {"reason", reason},
                                    {"risk", std::string(100'000, 'r')},
                                    {"confidence", 0.9}}}}));
  reply(chat_reply("学习完成"));
  // The tools answer the call; what the conversation then holds is too much
  // for the model's window, which ends the run.
  const TotalRecallLearningDetail detail = run().value();
  ASSERT_EQ(detail.candidates.size(), 4u);
  EXPECT_EQ(detail.candidates[0].status, "rejected_too_long");
  EXPECT_EQ(detail.candidates[1].status, "rejected_too_long");
  EXPECT_EQ(detail.candidates[2].status, "applied");
  EXPECT_EQ(detail.candidates[3].status, "rejected_too_long");
  EXPECT_EQ(test::read_file(config / "memory" / "knowledge" / "项目.md"), "# 项目\n\n开头\n");

  EXPECT_LT(json::write_compact(detail).size(), 100'000u);
  const auto stem = learning::total_recall_file_stem(id);
  EXPECT_LT(std::filesystem::file_size(learning::total_recall_candidates_path(config.path(), stem)), 100'000u);
  std::size_t histories = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(config / "memory" / ".learning")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".jsonl") continue;
    ++histories;
    EXPECT_LT(entry.file_size(), 100'000u) << entry.path();
  }
  EXPECT_EQ(histories, 1u);  // the rule's
}

// A vision model no table knows is given a 32K window: sixteen full-screen
// frames do not fit it, so the run sends those that do, the anchor and the
// evidence first, and its detail says how many stayed behind.
TEST_F(LearningRun, AModelOfUnknownWindowGetsTheFramesThatFit) {
  services.resolve_model = [this]() -> Result<ai::TotalRecallModelSettings> {
    return ai::TotalRecallModelSettings{model.url("/v1"), "local-vision", "deepseek", "sk-test-secret-1234", {}, {}, {}};
  };
  add_event("tr_1714564790000_00000010", test_fixture::kPasteMs - 10000, CaptureTrigger::app_switch, "anchor");
  for (int i = 0; i < 13; ++i) {
    const std::int64_t ms = test_fixture::kPasteMs + 2000 + i * 1000;
    add_event("tr_" + std::to_string(ms) + "_000000" + std::to_string(20 + i), ms, CaptureTrigger::click, "click");
  }
  script_a_learning_agent();
  const TotalRecallLearningDetail detail = run().value();
  EXPECT_EQ(detail.status, "completed") << detail.failure_reason.value_or("");
  EXPECT_EQ(detail.input_stats.frames_used, 16u);

  const std::string sent = model.requests().front().body;
  std::size_t parts = 0;
  for (std::size_t at = sent.find("\"image_url\""); at != std::string::npos; at = sent.find("\"image_url\"", at + 1))
    ++parts;
  const std::size_t images = parts / 2;
  EXPECT_GT(images, 3u);
  EXPECT_LT(images, 16u);
  // Numbered in time order: the anchor, the paste, the send, ..., the latest frame.
  const auto numbered = [&](const std::string& id, std::size_t index) {
    return sent.contains(id + "\\\",\\n      \\\"image_index\\\": " + std::to_string(index));
  };
  EXPECT_TRUE(numbered(ids[2], 1));
  EXPECT_TRUE(numbered(ids[0], 2));
  EXPECT_TRUE(numbered(ids[1], 3));
  EXPECT_TRUE(numbered(ids.back(), images));
  EXPECT_EQ(detail.steps[2].detail,
            fmt::format("向视觉模型提交 {} 张图片（模型上下文容量不足，另有 {} 张未提交）", images, 16 - images));
}

TEST_F(LearningRun, FailuresAtEachStage) {
  // The model refuses the key: step 3 holds its words, trimmed, no usage. The next
  // run's agent answers without writing a summary.
  model.on("POST", "/v1/chat/completions", test::HttpReply::text("{\"error\":{\"message\":\"bad key\"}}\n\n", 401));
  reply(chat_reply("什么都没写"));
  auto refused = run().value();
  EXPECT_EQ(refused.status, "failed");
  EXPECT_EQ(refused.steps[2].status, "failed");
  EXPECT_EQ(refused.steps[2].detail, R"(API error 401 Unauthorized: {"error":{"message":"bad key"}})");
  EXPECT_FALSE(stored_run().usage);

  // Usage and the agent's run (stored with the trace viewer on) kept, step 4 says what is missing.
  services.host.switches = [] { return agent::AgentRunSwitches{.agent_trace_viewer = true}; };
  services.host.config_dir = services.config_dir;
  auto silent = run(true).value();
  EXPECT_EQ(silent.status, "failed");
  EXPECT_EQ(silent.steps[1].title, "重试学习");
  EXPECT_EQ(silent.steps[2].status, "completed");
  EXPECT_EQ(silent.steps[3].detail, "记忆学习 Agent 没有通过 write_episode_summary 写入 episode summary");
  EXPECT_TRUE(stored_run().usage);
  EXPECT_TRUE(stored_run().agent_run_id);
  EXPECT_EQ(silent.agent_run_id, stored_run().agent_run_id);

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

// The candidates file made unreadable while the agent works (a damaged one is
// set aside instead): the run gives up with the reader's error, stored as it
// was when the images were selected, and announces nothing.
TEST_F(LearningRun, UnreadableCandidatesLeaveTheRunAtImagesSelected) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> spoil;
    std::string_view error;
  };
  const Case cases[] = {
      {"a folder in its place", [](const std::filesystem::path& file) { std::filesystem::create_directories(file); },
       "Failed to read Total Recall candidates: "},
  };
  const std::string id = segment().segment_id;
  const auto candidates = learning::total_recall_candidates_path(config.path(), learning::total_recall_file_stem(id));
  const Case* current = nullptr;
  std::atomic<int> model_calls = 0;
  // The second model call comes after the summary was written.
  model.set_gate([&](const test::RecordedRequest&) -> std::optional<test::HttpReply> {
    if (++model_calls % 2 == 0) current->spoil(candidates);
    return std::nullopt;
  });
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    reply(chat_reply(std::nullopt, {{"c1", "write_episode_summary",
                                     {{"segment_id", id}, {"run_id", "r"}, {"summary", "用户在项目群里发了消息。"}}}}));
    reply(chat_reply("学习完成"));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    current = &c;
    std::filesystem::remove_all(candidates);
    {
      std::lock_guard lock(mutex);
      emitted.clear();
    }
    const auto refused = run();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with(c.error)) << refused.error();
    const learning::StoredLearningRun stored = stored_run();
    EXPECT_EQ(stored.status, "learning");
    EXPECT_EQ(stored.steps[2].status, "in_progress");
    EXPECT_EQ(stored.steps[3].status, "pending");
    EXPECT_FALSE(stored.duration_ms);
    EXPECT_TRUE(emitted_names().empty());
    // The segment is free for the next run.
    EXPECT_TRUE(services.in_flight->insert(id));
    services.in_flight->erase(id);
  }
}

// A retry of the same stretch differs from a first run only in the second
// step's title and the trigger the agent is told of.
TEST_F(LearningRun, RetryChangesOnlyTheSecondStepAndTheMessage) {
  const std::string id = segment().segment_id;
  for (int i = 0; i < 2; ++i) {
    reply(chat_reply(std::nullopt, {{"c1", "write_episode_summary",
                                     {{"segment_id", id}, {"run_id", "r"}, {"summary", "用户在项目群里发了消息。"}}}}));
    reply(chat_reply("学习完成"));
  }
  const auto summary = learning::total_recall_summary_path(config.path(), learning::total_recall_file_stem(id));
  // Each first message, with its run's id named alike.
  auto first_message = [&](std::size_t request) {
    std::string body = model.requests().at(request).body;
    const std::string run_id = stored_run().run_id;
    for (auto at = body.find(run_id); at != std::string::npos; at = body.find(run_id, at))
      body.replace(at, run_id.size(), "learn_RUN");
    return body;
  };
  const TotalRecallLearningDetail first = run(false).value();
  const std::string first_body = first_message(0);
  std::filesystem::remove(summary);
  const TotalRecallLearningDetail retried = run(true).value();
  std::string retried_body = first_message(2);

  ASSERT_EQ(first.steps.size(), 5u);
  ASSERT_EQ(retried.steps.size(), 5u);
  EXPECT_EQ(first.steps[1].title, "直接学习");
  EXPECT_EQ(retried.steps[1].title, "重试学习");
  for (std::size_t step : {0u, 2u, 3u, 4u}) EXPECT_EQ(first.steps[step], retried.steps[step]) << step;
  EXPECT_EQ(first.status, retried.status);
  ASSERT_NE(retried_body.find("重试学习"), std::string::npos);
  for (auto at = retried_body.find("重试学习"); at != std::string::npos; at = retried_body.find("重试学习", at))
    retried_body.replace(at, std::string_view("重试学习").size(), "直接学习");
  EXPECT_EQ(retried_body, first_body);
}

// Each budget the model's window gives the run's tools, as logged for the
// registry and for the run's context.
TEST_F(LearningRun, TheRunsToolsGetTheModelsBudgets) {
  services.resolve_model = [this]() -> Result<ai::TotalRecallModelSettings> {
    return ai::TotalRecallModelSettings{model.url("/v1"), "glm-4.6", "deepseek", "sk-test", {}, {}, {}};
  };
  reply(chat_reply("什么都没写"));
  log::Capture capture;
  ASSERT_TRUE(run());
  const auto lines = capture.messages();
  EXPECT_EQ(std::ranges::count(lines, std::string("[ToolRegistry] Model 'glm-4.6' context=200K \u2192 "
                                                  "max_output_chars=16000, read_file_max_output_chars=120000")),
            2);
}

TEST_F(LearningRun, ASecondStartOfOneSegmentReturnsTheCurrentDetail) {
  ASSERT_TRUE(services.in_flight->insert(segment().segment_id));
  log::Capture capture;
  auto current = run().value();
  EXPECT_EQ(current.status, "not_started");
  EXPECT_TRUE(model.requests().empty());
  EXPECT_TRUE(emitted_names().empty());
  EXPECT_FALSE(learning::read_learning_run(config.path(), learning::total_recall_file_stem(segment().segment_id))
                   .value());
  const auto messages = capture.messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "[TotalRecall] segment " + segment().segment_id + " is already learning; skipping duplicate trigger"),
            messages.end());
}

// A relearn whose agent writes nothing fails, though the first run's
// summary still stands, and counts no writes.
TEST_F(LearningRun, ARelearnThatWritesNoSummaryFails) {
  script_a_learning_agent();
  ASSERT_EQ(run().value().status, "completed");
  reply(chat_reply("这次什么都没写"));
  const TotalRecallLearningDetail again = run(true).value();
  EXPECT_EQ(again.status, "failed");
  EXPECT_EQ(again.steps[3].detail, "记忆学习 Agent 没有通过 write_episode_summary 写入 episode summary");
  EXPECT_TRUE(again.memory_writes.empty());
  EXPECT_EQ(stored_run().status, "failed");
}

// A model that writes its summary with a key in it twice: each refusal
// names the line that holds it, and the run still ends completed with the
// rule and the note it learned, only without a summary.
TEST_F(LearningRun, ASummaryRefusedTwiceLeavesTheEpisodeLearned) {
  const std::string id = segment().segment_id;
  test::write_file(config / "memory" / "knowledge" / "工作.md", "# 工作\n\n开头。\n");
  // Nothing but a key: nothing is left once it is masked.
  const Value summary = {{"segment_id", id}, {"run_id", "r"}, {"summary", "ghp_1a2B3c4D5e6F7g8H9i0JkLmNoPqRsTuVwXyZ"}};
  reply(chat_reply(std::nullopt, {{"c1", "write_episode_summary", summary},
                                  {"c2", "learn_dictionary",
                                   {{"segment_id", id},
                                    {"ops", {{{"type", "add_replacement"},
                                              {"from", "欧文"},
                                              {"to", "Orvane"},
                                              {"evidence_ids", ids},
                                              {"reason", "语音草稿写成欧文，用户发送时改成了 Orvane"}}}}}},
                                  {"c3", "update_knowledge_note",
                                   {{"segment_id", id},
                                    {"target_document", "memory/knowledge/工作.md"},
                                    {"mode", "append"},
                                    {"append_content", "## 周会\n周三下午在项目群约了周会。"},
                                    {"evidence_ids", ids},
                                    {"confidence", 0.9},
                                    {"risk", "low"},
                                    {"reason", "工作笔记"}}}}));
  reply(chat_reply(std::nullopt, {{"c4", "write_episode_summary", summary}}));
  reply(chat_reply("学习完成"));
  const TotalRecallLearningDetail detail = run().value();
  EXPECT_EQ(detail.status, "completed");
  EXPECT_EQ(detail.memory_writes.size(), 2u);
  EXPECT_EQ(stored_run().status, "completed");
  EXPECT_FALSE(stored_run().summary_uri);
  EXPECT_NE(test::read_file(config / "memory" / "dictionary.md").find("欧文 → Orvane"), std::string::npos);
  EXPECT_NE(test::read_file(config / "memory" / "knowledge" / "工作.md").find("周三下午"), std::string::npos);
  ASSERT_EQ(model.requests().size(), 3u);
  const std::string answered = model.requests()[1].body;
  EXPECT_NE(answered.find("summary 含有疑似密码或密钥的内容，请去掉后重写"), std::string::npos) << answered;
  EXPECT_EQ(detail.steps[3].tool, "write_learning_artifacts");
  EXPECT_EQ(detail.steps[3].detail, "summary 只有疑似密码或密钥，未写入");
}

// Two runs over a dictionary and a note that hold secrets, each writing
// secrets of its own: a summary with a key in its sentence (masked), one
// that is nothing but a token (refused), a note's update and a dictionary
// term holding a password, a document name holding one. Whatever the tools
// masked, refused or failed, no line of the log (its file and the console
// get the same lines) holds a value.
TEST_F(LearningRun, NoLogLineHoldsASecretTheRunsReadOrWrote) {
  const std::string id = segment().segment_id;
  test::write_file(config / "memory" / "dictionary.md", std::string(test::kDictionaryWithSecrets));
  test::write_file(config / "memory" / "knowledge" / "家里网络.md", std::string(test::kNoteWithSecrets));
  const std::string written_key = "Xk9mQ2vL7pR4tW8y";
  const std::string written_password = "Hn4#qT8!zW2p";
  const std::string written_token = "ghp_8Zk2Lq7Xv4Rt9Wm1Ny6Bp3Kd5Fg0Js2Hc7a";
  const auto summary = [&](std::string text) {
    return Value{{"segment_id", id}, {"run_id", "r"}, {"summary", std::move(text)}};
  };
  reply(chat_reply(std::nullopt,
                   {{"c0", "read_memory_document", {{"document", "路由器密码 " + written_password}}},
                    {"c1", "read_memory_document", {{"document", "dictionary"}}},
                    {"c2", "read_knowledge_note", {{"target_document", "memory/knowledge/家里网络.md"}}},
                    {"c3", "write_episode_summary", summary("用户在项目群里发了消息。\n新的 token 是 " + written_key)},
                    {"c4", "learn_dictionary",
                     {{"segment_id", id},
                      {"ops", {{{"type", "add_term"}, {"term", "密码 " + written_password}, {"evidence_ids", ids},
                                {"reason", "产品名"}}}}}},
                    {"c5", "update_knowledge_note",
                     {{"segment_id", id},
                      {"target_document", "memory/knowledge/家里网络.md"},
                      {"mode", "append"},
                      {"append_content", "## 访客\n访客网络密码：" + written_password},
                      {"evidence_ids", ids},
                      {"confidence", 0.9},
                      {"risk", "low"},
                      {"reason", "家里网络"}}}}));
  reply(chat_reply("学习完成"));
  reply(chat_reply(std::nullopt, {{"c6", "write_episode_summary", summary(written_token)}}));
  reply(chat_reply("学习完成"));
  log::Capture log;
  ASSERT_TRUE(run());
  ASSERT_TRUE(run(/*retry=*/true));
  ASSERT_EQ(model.requests().size(), 4u);

  std::string logged;
  for (const log::CapturedLine& line : log.lines()) logged += line.message + "\n";
  EXPECT_TRUE(test::holds_no_stored_secret(logged));
  EXPECT_EQ(logged.find(written_key), std::string::npos) << logged;
  EXPECT_EQ(logged.find(written_password), std::string::npos) << logged;
  EXPECT_EQ(logged.find(written_token), std::string::npos) << logged;
  // The failures are there, without the values their texts held.
  EXPECT_NE(logged.find("[Agent] Tool error for read_memory_document: Unknown memory document: 路由器密码"),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find("[Agent] Tool error for write_episode_summary"), std::string::npos) << logged;
}

// A run over a dictionary and a note that hold the user's secrets applies a
// rule and a note's update: the candidates file, which keeps the new
// dictionary and the note's body, and the run record hold none of the
// values, and every ordinary word.
TEST_F(LearningRun, WhatLearningKeepsHoldsNoStoredSecret) {
  const std::string id = segment().segment_id;
  test::write_file(config / "memory" / "dictionary.md", std::string(test::kDictionaryWithSecrets));
  test::write_file(config / "memory" / "knowledge" / "家里网络.md", std::string(test::kNoteWithSecrets));
  reply(chat_reply(std::nullopt,
                   {{"c1", "write_episode_summary", {{"segment_id", id}, {"run_id", "r"}, {"summary", "用户整理了家里网络。"}}},
                    {"c2", "learn_dictionary",
                     {{"segment_id", id},
                      {"ops", {{{"type", "add_replacement"}, {"from", "库伯"}, {"to", "Kubernetes"}, {"evidence_ids", ids},
                                {"reason", "语音草稿写成库伯，用户发送时改成了 Kubernetes"}}}}}},
                    {"c3", "update_knowledge_note",
                     {{"segment_id", id},
                      {"target_document", "memory/knowledge/家里网络.md"},
                      {"mode", "append"},
                      {"append_content", "## 进展\n路由器换到了客厅"},
                      {"evidence_ids", ids},
                      {"confidence", 0.9},
                      {"risk", "low"},
                      {"reason", "家里网络"}}}}));
  reply(chat_reply("学习完成"));
  const TotalRecallLearningDetail detail = run().value();
  ASSERT_EQ(detail.candidates.size(), 2u);
  EXPECT_EQ(detail.candidates[0].status, "applied");
  EXPECT_EQ(detail.candidates[1].status, "applied");
  EXPECT_NE(test::read_file(config / "memory" / "dictionary.md").find("Rt5566bbQ"), std::string::npos)
      << "the user's own file keeps its values";

  const auto stem = learning::total_recall_file_stem(id);
  const std::string candidates = test::read_file(learning::total_recall_candidates_path(config.path(), stem));
  EXPECT_TRUE(test::holds_no_stored_secret(candidates));
  EXPECT_TRUE(test::holds_every_ordinary_word(candidates));
  EXPECT_NE(candidates.find("路由器在书房，型号 AX3000。"), std::string::npos) << candidates;
  EXPECT_NE(candidates.find("路由器换到了客厅"), std::string::npos) << candidates;
  EXPECT_TRUE(test::holds_no_stored_secret(test::read_file(learning::total_recall_run_path(config.path(), stem))));
  EXPECT_TRUE(test::holds_no_stored_secret(json::write_compact(detail)));
}

// A summary with a value in it is written with the value masked; the model
// is told, and the detail says so in one line.
TEST_F(LearningRun, AMaskedSummaryIsWrittenAndTheDetailSaysSo) {
  const std::string id = segment().segment_id;
  const Value summary = {{"segment_id", id}, {"run_id", "r"}, {"summary", "用户在项目群里发了消息。\n新的 token 是 Xk9mQ2vL7pR4tW8y"}};
  reply(chat_reply(std::nullopt, {{"c1", "write_episode_summary", summary}}));
  reply(chat_reply("学习完成"));
  const TotalRecallLearningDetail detail = run().value();
  EXPECT_EQ(detail.status, "completed");
  ASSERT_TRUE(detail.summary);
  EXPECT_EQ(*detail.summary, "用户在项目群里发了消息。\n新的 token 是 [已隐藏]");
  EXPECT_EQ(detail.steps[3].detail, "已隐藏 1 处疑似密码或密钥的值，其余内容已写入");
  ASSERT_EQ(model.requests().size(), 2u);
  EXPECT_NE(model.requests()[1].body.find("\\\"masked_values\\\": 1"), std::string::npos) << model.requests()[1].body;
}

TEST_F(LearningRun, AnUnknownEpisodeIsRefusedWithNothingAnnounced) {
  auto task = runtime.spawn(run_total_recall_episode_learning(services, "nope", false));
  runtime.drive_until([&] { return task.is_finished(); });
  EXPECT_EQ(std::move(task).join().value().error(), "未找到这段全面回忆");
  EXPECT_TRUE(emitted_names().empty());
}

}  // namespace
}  // namespace orvane::total_recall::learning_run
