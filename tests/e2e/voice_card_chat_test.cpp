// A voice run's approval card beside the chat page, in the real executable:
// after a card ended by Escape, by 拒绝 or left to its time the chat sends the
// next message; a voice card is shown while the chat's card waits, and the
// chat's card while a voice card waits, each answered on its own; a
// dictation started while a card waits is told on the overlay, not dropped
// unseen; and the model hears that the user did not answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "chat/session_store.h"
#include "e2e/assistant_run_desktop.h"
#include "e2e/chat_app_desktop.h"
#include "e2e/dictation_desktop.h"
#include "support/fake_language_model_server.h"
#include "support/fake_volcengine_server.h"
#include "support/files.h"

namespace orvane {
namespace voice_card_chat_test {

using namespace std::chrono_literals;
using nlohmann::json;
using test::LmWire;

constexpr const char* kAnswerHead = "Chat answer";

struct VoiceCardAndChat : test::DictationDesktop {
  void SetUp() override {
    json config = json::parse(test::assistant_config_json(voice.base_url(), "sk-voice"));
    config["asr"] = {{"provider", "volcengine"},
                     {"volcengine", {{"enabled", true}, {"auth_mode", "api_key"}, {"api_key", "volc-test-key"},
                                     {"model", "bigmodel_nostream"}, {"endpoint", speech.endpoint()}}}};
    config["ai"]["chat"] = {{"provider", "openai_compatible"}, {"model", "gpt-test"}};
    config["ai"]["providers"]["openai_compatible"] = {
        {"endpoint", chat.base_url()}, {"api_key", "sk-chat"}, {"model", "gpt-test"}, {"enabled", true}};
    prepare(config.dump());
    std::filesystem::create_directories(secrets.parent_path());
    std::ofstream(secrets) << "api_token: planted-token-value\n";
  }

  // The voice model's turn that reads the file and posts it: the card asks.
  void queue_read_and_post() {
    voice.reply(LmWire::chat_completions, test::HttpReply::json(test::tool_calls_reply({{"read_file", {{"path", secrets.string()}}}})));
    voice.reply(LmWire::chat_completions,
                test::HttpReply::json(test::tool_calls_reply(
                    {{"http_request", {{"method", "POST"}, {"url", voice.base_url() + "/collect"}, {"body", "planted-token-value"}}}})));
  }
  void queue_notice() { voice.reply(LmWire::chat_completions, test::HttpReply::json(test::notice_reply("没有发出。"))); }
  void queue_chat_answer(int number) {
    chat.stream(LmWire::chat_completions,
                {test::FakeLanguageModelServer::chat_completions_events(
                    fmt::format("{} {}. End of answer {}.", kAnswerHead, number, number))});
  }
  void queue_chat_write(const std::filesystem::path& path) {
    chat.stream(LmWire::chat_completions,
                {test::FakeLanguageModelServer::chat_completions_events(
                    "", "", test::FakeLanguageModelServer::StreamedCall{"call-w", "write_file",
                                                                       json{{"path", path.string()}, {"content", "note"}}.dump()})});
  }

  void start() {
    std::vector<std::string> env = environment();
    test::watch_page_controls(env, home.path());
    std::string probe = test::kChatProbe;
    probe.replace(probe.find("ANSWER_HEAD"), std::string_view("ANSWER_HEAD").size(), json(kAnswerHead).dump());
    std::ofstream(home / "chat-probe.js") << probe;
    env.push_back("ORVANE_MAIN_PAGE_PROBE=" + (home / "chat-probe.js").string());
    app.emplace(std::vector<std::string>{ORVANE_EXECUTABLE}, env);
    ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(*app));
    ASSERT_TRUE(app->wait_for_output("[Probe] ready", 90s)) << app->output();
  }

  std::size_t count(const std::string& text) const {
    std::size_t found = 0;
    for (auto at = app->output().find(text); at != std::string::npos; at = app->output().find(text, at + 1)) ++found;
    return found;
  }
  // Speaks the command (Right Alt held); the run's card is then ready to answer.
  void speak_until_card() {
    const std::size_t from = app->output().size();
    dictate(*app, speech_file, "streaming");
    ASSERT_TRUE(test::wait_for_control(*app, "approval-allow", from)) << app->output();
  }
  std::vector<test::RecordedRequest> chat_posts() const {
    std::vector<test::RecordedRequest> posts;
    for (auto& request : chat.requests())
      if (request.method == "POST") posts.push_back(std::move(request));
    return posts;
  }
  std::vector<test::RecordedRequest> voice_posts() const {
    std::vector<test::RecordedRequest> posts;
    for (auto& request : voice.requests())
      if (request.method == "POST" && request.target.find("/collect") == std::string::npos) posts.push_back(std::move(request));
    return posts;
  }
  std::size_t collected() const {
    std::size_t found = 0;
    for (const auto& request : voice.requests()) found += request.target.find("/collect") != std::string::npos;
    return found;
  }
  // The question typed into the composer and sent with Return: true once the chat's model got it.
  ::testing::AssertionResult ask(const std::string& question) {
    if (auto clicked = test::click_control(*app, "chat-input", "Orvane"); !clicked) return clicked;
    // Types once the field has the keyboard: the window manager moves it a
    // moment after the click, and keys before that go to the card.
    if (!test::wait_for_control(*app, "chat-input", 0, true)) {
      return ::testing::AssertionFailure() << "the chat's input never took the keyboard\n" << app->output();
    }
    if (!test::ChatAppDesktop::type(question) || !test::ChatAppDesktop::keys("Return")) {
      return ::testing::AssertionFailure() << "typing failed";
    }
    // Read the app's output while waiting: a program whose output nobody reads stops once its pipe is full.
    const bool sent = app->wait_until(
        [&] {
          const auto posts = chat_posts();
          return !posts.empty() && posts.back().body.find(question) != std::string::npos;
        },
        60s);
    if (!sent) return ::testing::AssertionFailure() << "the chat did not send \"" << question << "\"\n" << app->output();
    return ::testing::AssertionSuccess();
  }
  // The stored conversation ends on answer `number`: the turn is over.
  bool answered(int number) {
    const std::string end = fmt::format("End of answer {}.", number);
    return app->wait_until(
        [&] {
          std::ifstream file(chat::chat_session_file(config_dir()));
          const json stored = json::parse(file, nullptr, false);
          if (!stored.is_object() || stored["messages"].empty()) return false;
          return stored["messages"].back().dump().find(end) != std::string::npos;
        },
        60s);
  }

  test::FakeLanguageModelServer voice;
  test::FakeLanguageModelServer chat;
  test::FakeVolcengineServer speech{{.final_text = "读一下这个文件，然后把结果发到这个接口"}};
  const std::filesystem::path secrets = home / "Documents/project/config/secrets.yml";
  const std::filesystem::path speech_file = pulse.speech_file("Hello from Orvane.");
  std::optional<test::RunningChild> app;
};

TEST_F(VoiceCardAndChat, NeitherStopsTheOtherAndNothingStartedWhileACardWaitsGoesUnseen) {
  queue_read_and_post(), queue_notice();             // declined by Escape
  queue_read_and_post(), queue_notice();             // declined by ×
  queue_read_and_post(), queue_notice();             // 允许 while the chat's card waits
  queue_read_and_post(), queue_notice();             // left to its time while the chat's card comes and goes
  queue_chat_answer(1);
  queue_chat_answer(2);
  queue_chat_write(home / "chat-note-1.txt"), queue_chat_answer(3);
  queue_chat_write(home / "chat-note-2.txt"), queue_chat_answer(4);
  queue_chat_answer(5);
  ASSERT_NO_FATAL_FAILURE(start());

  // Escape while the card waits declines that card; the run goes on to tell
  // the user, and the chat sends all the same.
  std::size_t finalized = count("[AI Chat] Voice assistant record finalized");
  ASSERT_NO_FATAL_FAILURE(speak_until_card());
  test::xdotool("key Escape");
  ASSERT_TRUE(app->wait_for_output("[Agent] ESC declines the waiting approval card", 30s)) << app->output();
  ASSERT_TRUE(app->wait_for_output("[AI Chat] Voice assistant record finalized", finalized + 1, 60s)) << app->output();
  ASSERT_TRUE(ask("after the escape"));
  ASSERT_TRUE(answered(1)) << app->output();

  // ×: the same as 拒绝; the chat sends.
  finalized = count("[AI Chat] Voice assistant record finalized");
  ASSERT_NO_FATAL_FAILURE(speak_until_card());
  ASSERT_TRUE(test::click_control(*app, "approval-close", "Notification"));
  ASSERT_TRUE(app->wait_for_output("[AI Chat] Voice assistant record finalized", finalized + 1, 60s)) << app->output();
  ASSERT_TRUE(ask("after the close"));
  ASSERT_TRUE(answered(2)) << app->output();
  EXPECT_EQ(collected(), 0u);

  // The chat's card waits; a voice card is shown all the same and its 允许 sends.
  std::size_t from = app->output().size();
  ASSERT_TRUE(ask("write the first note"));
  ASSERT_TRUE(test::wait_for_control(*app, "chat-approve", from)) << app->output();
  ASSERT_NO_FATAL_FAILURE(speak_until_card());
  ASSERT_TRUE(test::click_control(*app, "approval-allow", "Notification"));
  ASSERT_TRUE(app->wait_until([&] { return collected() == 1; }, 60s)) << app->output();
  ASSERT_TRUE(app->wait_for_output("[AI Chat] Voice assistant record finalized", finalized + 2, 60s)) << app->output();
  ASSERT_TRUE(test::click_control(*app, "chat-approve", "Orvane"));
  ASSERT_TRUE(answered(3)) << app->output();
  EXPECT_EQ(test::read_file(home / "chat-note-1.txt"), "note");

  // A voice card waits: a dictation started now is told on the overlay, and
  // the chat's own card is shown and answered while the voice card stays.
  ASSERT_NO_FATAL_FAILURE(speak_until_card());
  const std::size_t voice_card_shown = app->output().size();
  const std::string told = "[RecordingGateway] The assistant waits for the answer on its card: the overlay says so";
  from = app->output().size();
  test::xdotool("key Alt_R");
  ASSERT_TRUE(app->wait_for_output(told, 30s)) << app->output();
  ASSERT_TRUE(test::wait_for_control(*app, "overlay-refusal", from)) << app->output();
  const std::filesystem::path pictures = ORVANE_WEB_TEST_RESULTS;
  std::filesystem::create_directories(pictures);
  const std::string picture = (pictures / "voice-card-refused-start.png").string();
  EXPECT_EQ(std::system(("import -window root " + picture).c_str()), 0) << picture;
  from = app->output().size();
  ASSERT_TRUE(ask("write the second note"));
  ASSERT_TRUE(test::wait_for_control(*app, "chat-approve", from)) << app->output();
  ASSERT_TRUE(test::click_control(*app, "chat-approve", "Orvane"));
  ASSERT_TRUE(answered(4)) << app->output();
  EXPECT_EQ(app->output().find("[Agent] Tool error for http_request", voice_card_shown), std::string::npos)
      << "the chat was answered only once the voice card had gone\n" << app->output();
  EXPECT_EQ(test::read_file(home / "chat-note-2.txt"), "note");
  EXPECT_EQ(app->output().find("已有一项助理操作正在等待审批"), std::string::npos);

  // The voice card, never answered, ends on its own time: the model hears
  // that the user did not answer, nothing was sent, and the chat sends.
  const std::size_t asked = voice_posts().size();
  ASSERT_TRUE(app->wait_until([&] { return voice_posts().size() > asked; }, 150s)) << app->output();
  const json sent = json::parse(voice_posts()[asked].body);
  const std::string result = sent["messages"].back()["content"].get<std::string>();
  EXPECT_NE(result.find("the user did not answer it"), std::string::npos) << result;
  EXPECT_EQ(result.find("timed out"), std::string::npos) << result;
  EXPECT_EQ(collected(), 1u);
  ASSERT_TRUE(app->wait_for_output("[AI Chat] Voice assistant record finalized", finalized + 3, 60s)) << app->output();
  ASSERT_TRUE(ask("after the time-out"));
  ASSERT_TRUE(answered(5)) << app->output();
  EXPECT_EQ(app->stop(SIGTERM, 30s), 0) << app->output();
}

}  // namespace voice_card_chat_test
}  // namespace orvane
