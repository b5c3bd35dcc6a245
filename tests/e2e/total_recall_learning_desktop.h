#pragma once
// Total Recall learning in the real executable: Total Recall on for the test
// kit's windows, learning with a model service on this machine scripted as
// the learning agent, and the episodes and runs as their files hold them.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>

#include "e2e/onboarding_walk.h"
#include "e2e/total_recall_desktop.h"
#include "support/desktop/gtk_text_field.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall/event_store.h"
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

  // The app on the nested desktop (Xephyr with openbox) past onboarding,
  // beside the test window, whose focused field it has stored.
  void start_beside_test_window(std::unique_ptr<RunningChild>& app) {
    nested = std::make_unique<XDisplay>(XDisplay::NestedIn{display});
    ASSERT_TRUE(nested->ready()) << "cannot start Xephyr with openbox";
    app = std::make_unique<RunningChild>(std::vector<std::string>{ORVANE_EXECUTABLE}, nested_environment());
    ASSERT_NO_FATAL_FAILURE(finish_onboarding(*app));
    field.emplace();
    ASSERT_TRUE(field->focused());
    ASSERT_TRUE(stored("window_focus")) << app->output();
  }

  // A frame of the test window (`jpeg`, `width` x `height`), stored as the
  // capture stores it, with its episode. `number` makes its id and hash its own.
  struct OwnFrame {
    std::int64_t timestamp_ms = 0;
    int number = 0;
    total_recall::CaptureTrigger trigger = total_recall::CaptureTrigger::click;
    std::string capture_role = "interaction";
    int width = 0;
    int height = 0;
  };
  void store_own_frame(const std::string& jpeg, const OwnFrame& frame) {
    total_recall::TotalRecallEvent event;
    event.timestamp_ms = frame.timestamp_ms;
    event.id = "tr_" + std::to_string(frame.timestamp_ms) + "_0000" + std::to_string(frame.number);
    event.trigger = frame.trigger;
    event.app = own_name;
    event.window = "Orvane paste target";
    event.conversation_key = own_name + ":Orvane paste target";
    event.screenshot_path = "memory/.total-recall/assets/frames/" + event.id + ".jpg";
    event.thumb_path = "memory/.total-recall/thumbs/frames/" + event.id + ".jpg";
    event.width = frame.width;
    event.height = frame.height;
    event.file_size = jpeg.size();
    event.frame_hash = static_cast<std::uint64_t>(frame.number);
    event.capture_role = frame.capture_role;
    write_file(config_dir() / event.screenshot_path, jpeg);
    write_file(config_dir() / event.thumb_path, jpeg);
    ASSERT_TRUE(total_recall::append_total_recall_event(config_dir(), event));
    ASSERT_TRUE(total_recall::record_event_in_episode(config_dir(), event));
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
    const auto deadline = deadline_after(limit);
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
    const auto deadline = deadline_after(limit);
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

  // The test window (a GTK text field), once `start_beside_test_window` made it.
  std::optional<GtkTextField> field;
};

}  // namespace orvane::test
