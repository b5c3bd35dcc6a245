#pragma once
// Total Recall learning in the real executable: Total Recall on for the test
// kit's windows, learning with a model service on this machine scripted as
// the learning agent, and the episodes and runs as their files hold them.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "e2e/total_recall_desktop.h"
#include "support/http_test_server.h"

namespace orvane::test {

using nlohmann::json;

// One Chat Completions answer: a text, or one call of `tool`.
inline std::string agent_reply(const std::string& text, const std::string& tool = {}, const json& arguments = {}) {
  json message{{"role", "assistant"}, {"content", tool.empty() ? json(text) : json()}};
  if (!tool.empty()) {
    message["tool_calls"] = json::array(
        {{{"id", "c1"}, {"type", "function"}, {"function", {{"name", tool}, {"arguments", arguments.dump()}}}}});
  }
  return json{{"choices", {{{"index", 0}, {"message", message}, {"finish_reason", "stop"}}}},
              {"usage", {{"prompt_tokens", 100}, {"completion_tokens", 20}}}}
      .dump();
}

struct TotalRecallLearning : TotalRecallNestedDesktop {
  void SetUp() override { prepare(learning_config("local-vision-model").dump()); }

  // Total Recall on, learning with `model_name` from the model service on this machine.
  json learning_config(const std::string& model_name) const {
    json config = total_recall_config();
    config["ai"]["input_assistant"] = {{"provider", "openai_compatible"}, {"model", model_name}};
    config["ai"]["providers"] = {
        {"openai_compatible", {{"enabled", true}, {"endpoint", model.url("/v1")}, {"api_key", "sk-local"}}}};
    return config;
  }
  // The agent writes its summary, then ends.
  void script_a_summary() {
    model.on("POST", "/v1/chat/completions",
             HttpReply::json(agent_reply("", "write_episode_summary",
                                               {{"segment_id", "this segment"},
                                                {"run_id", "this run"},
                                                {"summary", "用户在测试窗口里发了一条消息。"}})));
    model.on("POST", "/v1/chat/completions", HttpReply::json(agent_reply("学习完成")));
  }

  // Every episode by id, as its day files hold it now (one a line). The open
  // one is also in current.json, written after its day file: a quit between
  // the two writes leaves it there a frame behind.
  std::map<std::string, json> episodes() const {
    std::map<std::string, json> found;
    const auto folder = root() / "episodes";
    if (!std::filesystem::exists(folder)) return found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename() == "current.json") continue;
      std::istringstream lines(read_file(entry.path()));
      for (std::string line; std::getline(lines, line);) {
        const json episode = json::parse(line, nullptr, false);
        if (episode.is_object() && episode.contains("id") && episode["id"].is_string()) found[episode["id"]] = episode;
      }
    }
    return found;
  }
  // The stored learning runs, by file name.
  std::map<std::string, json> runs() const {
    std::map<std::string, json> found;
    const auto folder = root() / "agent" / "runs";
    if (!std::filesystem::exists(folder)) return found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const json run = json::parse(read_file(entry.path()), nullptr, false);
      if (run.is_object()) found[entry.path().filename().string()] = run;
    }
    return found;
  }
  // The first episode of `status`, looked for until `limit` has passed.
  std::optional<json> episode_with_status(const std::string& status, std::chrono::seconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      for (const auto& [id, episode] : episodes()) {
        if (episode.value("status", "") == status) return episode;
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(200ms);
    }
  }
  // Whether the episode `id` reaches `status` before `limit` has passed.
  bool status_becomes(const std::string& id, const std::string& status, std::chrono::seconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto all = episodes();
      if (const auto found = all.find(id); found != all.end() && found->second.value("status", "") == status) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(200ms);
    }
  }
  std::string stored_text() const {
    std::string text;
    for (const auto& [id, episode] : episodes()) text += episode.dump() + "\n";
    for (const auto& [name, run] : runs()) text += name + " " + run.dump() + "\n";
    return text;
  }

  // Typed as a person types, then sent with an Enter held as long as a finger holds it.
  void type_and_send(const std::string& text) {
    ASSERT_NO_FATAL_FAILURE(type_outside("type --delay 120 '" + text + "'"));
    ASSERT_NO_FATAL_FAILURE(type_outside("keydown Return sleep 0.12 keyup Return"));
  }

  HttpTestServer model;
};

}  // namespace orvane::test
