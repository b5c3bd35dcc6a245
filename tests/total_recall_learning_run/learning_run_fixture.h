#pragma once
// A learning run's surroundings for tests: a configuration folder with two
// captured frames of one chat (a voice paste and the text sent a second
// later), a scripted Chat Completions service on 127.0.0.1, the run's
// services over both, and the events the run announced.
#include <gtest/gtest.h>

#include <mutex>

#include "core/runtime/runtime.h"
#include "json/read_write.h"
#include "support/files.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "total_recall/event_store.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/learning_run_file.h"
#include "total_recall_learning_run/learning_run.h"

namespace orvane::total_recall::learning_run::test_fixture {

using json::Value;
using learning::TotalRecallLearningDetail;

constexpr std::int64_t kPasteMs = 1714564800000;  // 2024-05-01 12:00 UTC

struct Call {
  std::string id, name;
  Value arguments;
};

inline std::string chat_reply(std::optional<std::string> text, const std::vector<Call>& calls = {}) {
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

class LearningRunFixture : public ::testing::Test {
 protected:
  LearningRunFixture() {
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

  void add_event(std::string id, std::int64_t ms, CaptureTrigger trigger, std::string_view picture,
                 std::string app = "WeChat") {
    TotalRecallEvent event;
    event.id = std::move(id);
    event.timestamp_ms = ms;
    event.trigger = trigger;
    event.app = std::move(app);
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

}  // namespace orvane::total_recall::learning_run::test_fixture
