// The voice assistant from the hotkey to the answer in the field: the real
// executable with the input assistant pointed at a language-model service on
// this machine. A long press of the hotkey asks the assistant; its answer is
// pasted into the focused field and the history keeps the run. The user's
// dictionary and notes reach the model without the secrets they hold.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/dictation_desktop.h"
#include "support/desktop/gtk_text_field.h"
#include "support/fake_language_model_server.h"
#include "support/stored_secrets.h"

namespace orvane {
namespace assistant_dictation_test {

using namespace std::chrono_literals;
using test::LmWire;

constexpr const char* kAnswer = "Please translate this into English.";

// The model's answer through the respond tool: `mode` with its `severity`.
std::string respond_reply(const std::string& mode, const std::string& severity) {
  nlohmann::json arguments{{"mode", mode}, {"text", kAnswer}};
  if (!severity.empty()) arguments["severity"] = severity;
  nlohmann::json call{{"id", "call-1"},
                      {"type", "function"},
                      {"function", {{"name", "respond"}, {"arguments", arguments.dump()}}}};
  nlohmann::json message{{"role", "assistant"}, {"content", nullptr}, {"tool_calls", nlohmann::json::array({call})}};
  return nlohmann::json{{"choices", {{{"index", 0}, {"message", message}, {"finish_reason", "tool_calls"}}}},
                        {"usage", {{"prompt_tokens", 12}, {"completion_tokens", 4}}}}
      .dump();
}

std::string clipboard_text() {
  std::string text;
  if (FILE* pipe = popen("xclip -o -selection clipboard 2>/dev/null", "r")) {
    char buffer[256];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// The lines appear in the output in this order, the first one at or after `from`.
::testing::AssertionResult in_order(const std::string& output, std::size_t from,
                                    const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::size_t found = output.find(line, from);
    if (found == std::string::npos) return ::testing::AssertionFailure() << "no \"" << line << "\" in order";
    from = found + line.size();
  }
  return ::testing::AssertionSuccess();
}

// What the windows were sent, as the application's delivery log names it.
std::string delivered(const std::string& event_and_fields) { return "[Events] Delivered " + event_and_fields; }

struct AssistantDictation : test::DictationDesktop {
  void SetUp() override {
    prepare(test::assistant_config_json(server.base_url(), "sk-local"));
    std::filesystem::create_directories(config_dir() / "memory" / "knowledge");
    std::ofstream(config_dir() / "memory" / "dictionary.md") << test::kDictionaryWithSecrets;
    // A first start puts a "关于我" of the user's own aside: this note is in the index.
    std::ofstream(config_dir() / "memory" / "knowledge" / "家里网络.md")
        << "---\ndescription: 路由器密码 Tp8866aa\n---\n" << test::kNoteWithSecrets;
  }

  test::FakeLanguageModelServer server;
};

// One GTK field per process: every answer of this program goes to the same one.
TEST_F(AssistantDictation, AnswersArePastedShownOrLeftOnTheClipboardAndTheRunsAreKept) {
  // Answers that only notify are pasted nowhere (a warning shows its card, a
  // plain notify nothing); a focus change during the run leaves the answer on
  // the clipboard and says so in a card.
  const std::string completed = delivered("agent-event to every window: type=completed, profile=voice_assistant");
  struct Case {
    test::HttpReply reply;
    std::function<void()> during;
    std::vector<std::string> lines;  // in this order
    bool shows_card;
  };
  const Case cases[] = {
      {test::HttpReply::json(respond_reply("notify", "")),
       {},
       {"[Agent] Successful notify mode: silent", completed},
       false},
      {test::HttpReply::json(respond_reply("notify", "warning")),
       {},
       {"[Agent] Warning/error notify mode: not injecting text",
        "[Notification] Showing notification: agent-notify-warning,", "[Notification] Window shown successfully",
        delivered("show-agent-notify-warning-notification to notification"), completed},
       true},
      {test::FakeLanguageModelServer::slow_head(
           test::FakeLanguageModelServer::text_body(LmWire::chat_completions, kAnswer), 3s),
       [] { test::xdotool("getactivewindow windowminimize"); },
       {"[AI Chat] Failed to inject response: ReplyBundle delivery skipped",
        "[Notification] Showing notification: agent-notify, device: Some(\"" + std::string(kAnswer) +
            "\\n\\n（自动粘贴失败，内容已复制到剪贴板，可手动粘贴）\")",
        "[Notification] Window shown successfully", delivered("show-agent-notify-notification to notification"),
        delivered("transcription-updated to every window: status=success, text_delivery=clipboard_ready")},
       true},
  };
  // The replies in the order the runs ask for them: a repeated last reply would come first otherwise.
  server.answer_text(LmWire::chat_completions, kAnswer);
  for (const Case& c : cases) server.reply(LmWire::chat_completions, c.reply);
  const auto speech = pulse.speech_file("Hello from Orvane.");
  test::RunningChild app({ORVANE_EXECUTABLE}, environment());
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  test::GtkTextField field;
  ASSERT_TRUE(field.focused());
  ASSERT_EQ(std::system("printf 'user clipboard' | xclip -selection clipboard"), 0);

  std::size_t run_start = app.output().size();
  dictate(app, speech);
  EXPECT_EQ(field.text_when(kAnswer, 60s), kAnswer) << app.output();
  // The paste gives the user's clipboard back.
  EXPECT_TRUE(test::eventually([] { return clipboard_text() == "user clipboard"; })) << clipboard_text();
  ASSERT_TRUE(app.wait_for_output("[AI Chat] Voice assistant record finalized", 30s)) << app.output();
  EXPECT_TRUE(
      in_order(app.output(), run_start,
               {delivered("transcription-added to every window: status=processing"),
                delivered("agent-event to every window: type=task_start, profile=voice_assistant"),
                delivered("recording-status-changed to every window: status=idle"),
                delivered("transcription-updated to every window: status=success, text_delivery=paste_triggered")}))
      << app.output().substr(run_start);
  EXPECT_TRUE(app.wait_for_output("[AI Chat] Input assistant triggered (source: keyboard_presshold_assistant)", 1s));

  std::vector<test::RecordedRequest> posts;
  for (auto& request : server.requests())
    if (request.method == "POST") posts.push_back(std::move(request));
  ASSERT_FALSE(posts.empty());
  EXPECT_EQ(posts[0].header("Authorization"), "Bearer sk-local");
  EXPECT_EQ(nlohmann::json::parse(posts[0].body)["model"], "local-model");
  for (const test::RecordedRequest& post : posts) EXPECT_TRUE(test::holds_no_stored_secret(post.body));
  EXPECT_TRUE(test::holds_every_ordinary_word(posts[0].body));
  EXPECT_NE(posts[0].body.find("<name>家里网络</name>"), std::string::npos);

  std::size_t runs = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    field.clear();
    run_start = app.output().size();
    dictate(app, speech);
    if (c.during) c.during();
    ASSERT_TRUE(app.wait_for_output("[AI Chat] Voice assistant record finalized", ++runs, 60s)) << app.output();
    const std::string run = app.output().substr(run_start);
    EXPECT_TRUE(in_order(run, 0, c.lines)) << run;
    EXPECT_EQ(run.find("[Notification] Showing notification") != std::string::npos, c.shows_card) << run;
  }
  EXPECT_EQ(field.text_when("", 1s), "");
  EXPECT_EQ(clipboard_text(), kAnswer);

  // The finalisations may still sit in the history's journal: a clean exit folds them in.
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
  EXPECT_TRUE(test::holds_no_stored_secret(app.output()));
  for (const auto& entry : std::filesystem::directory_iterator(config_dir() / "logs"))
    EXPECT_TRUE(test::holds_no_stored_secret(test::read_file(entry.path()))) << entry.path();
  const auto history = nlohmann::json::parse(test::read_file(config_dir() / "transcriptions.json"), nullptr, false);
  ASSERT_TRUE(history.is_object());
  const auto& records = history["records"];
  ASSERT_EQ(records.size(), 4u) << history.dump(2);
  const char* deliveries[] = {"clipboard_ready", "not_attempted", "not_attempted", "paste_triggered"};  // newest first
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i]["record_type"], "voice_assistant");
    EXPECT_EQ(records[i]["status"], "success");
    EXPECT_EQ(records[i]["text"], kAnswer);
    EXPECT_EQ(records[i]["ai_model"], "local-model");
    EXPECT_EQ(records[i]["output_summary"]["text_delivery"], deliveries[i]);
  }
}

}  // namespace assistant_dictation_test
}  // namespace orvane
