#pragma once
// Long stored conversations read with real keys, clicks and wheel spins in
// the real executable's main window under Xvfb, as the reading test and the
// reading benchmark both walk them: the conversations (ordinary turns; long
// answers; the test takes a few, the benchmark 100 and five), the app opened
// at their end, what the transcript's view shows (the main page's probe,
// tests/e2e/chat_app_desktop.h), and rounds of Home, End, Page Up, Page Down
// and wheel spins from anywhere.
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/chat_answer_texts.h"
#include "e2e/chat_app_desktop.h"
#include "support/http_test_server.h"

namespace orvane::test {

// An answer of about `bytes`, its opening and then paragraphs, ending "End of answer N.".
inline std::string long_reading_answer(const std::string& opening, std::size_t bytes, int number) {
  std::string text = opening.empty() ? paragraph(1) : opening;
  for (int next = 2; text.size() < bytes; ++next) text += paragraph(next);
  return text + fmt::format("End of answer {}.", number);
}

// `turns` ordinary turns of 1 to 20 KB, plain and with Markdown, their kinds
// taken in turn (each sixth a 20 KB one with Markdown); the last a 20 KB one with Markdown.
inline std::vector<std::string> ordinary_answers(int turns) {
  const std::string markdown = ordinary_markdown();
  const std::pair<std::string, std::size_t> kinds[] = {{"", 1'000}, {markdown, 5'000}, {"", 20'000}, {markdown, 1'000}, {"", 5'000}, {markdown, 20'000}};
  std::vector<std::string> answers;
  for (int turn = 1; turn <= turns; ++turn) {
    const auto& [opening, bytes] = turn == turns ? kinds[5] : kinds[(turn - 1) % 6];
    answers.push_back(long_reading_answer(opening, bytes, turn));
  }
  return answers;
}

// `count` long answers: a plain one of about 113 KB and a rich one of 150 KB, taken in turn.
inline std::vector<std::string> long_answers(int count) {
  const std::string rich = rich_markdown();
  std::vector<std::string> answers;
  for (int turn = 1; turn <= count; ++turn) answers.push_back(turn % 2 == 1 ? long_reading_answer("", 112'000, turn) : long_reading_answer(rich, 150'000, turn));
  return answers;
}

// A stored conversation of these answers, each after a short question.
inline std::string stored_conversation(const std::vector<std::string>& answers) {
  using nlohmann::json;
  json messages = json::array();
  const std::int64_t start = 1'700'000'000'000;
  for (std::size_t turn = 0; turn < answers.size(); ++turn) {
    const std::int64_t at = start + 2000 * static_cast<std::int64_t>(turn);
    messages.push_back({{"id", fmt::format("q{}", turn + 1)}, {"role", "user"}, {"timestamp", at},
                        {"content", {{{"type", "text"}, {"text", fmt::format("write answer {}", turn + 1)}}}}});
    messages.push_back({{"id", fmt::format("a{}", turn + 1)}, {"role", "assistant"}, {"timestamp", at + 1000},
                        {"provider", "openai_compatible"}, {"model", "gpt-test"},
                        {"usage", {{"input", 10}, {"output", 300}, {"elapsed_ms", 1000}}},
                        {"content", {{{"type", "text"}, {"text", answers[turn]}}}}});
  }
  return json{{"session_id", "s1"}, {"created_at", start}, {"updated_at", start}, {"messages", messages}}.dump();
}

// The app on the chat page with a stored conversation, and what a reader does there.
class LongConversationWindow {
 public:
  // The app started with the conversation of `answers` and opened at its end
  // (its last answer's last line in view); false with the reason in `why`.
  bool open(const std::vector<std::string>& answers_to_store, std::string& why) {
    using namespace std::chrono_literals;
    answers = answers_to_store;
    desktop.write_config(model.url("/v1"));
    std::filesystem::create_directories(desktop.config_dir() / "chat_sessions");
    std::ofstream(desktop.config_dir() / "chat_sessions" / "current.json") << stored_conversation(answers);
    if (!desktop.start(why)) return (why += "\n" + (desktop.app ? desktop.app->output() : "")), false;
    nlohmann::json shown;
    for (int attempt = 0; attempt < 60; ++attempt) {
      shown = view();
      if (at_end(shown) && shown.contains("answers") && !shown["answers"].empty() && shown["answers"].back()["index"].get<int>() == last_row()) break;
      std::this_thread::sleep_for(500ms);
    }
    if (!at_end(shown)) return (why = "never opened at its end: " + shown.dump() + "\n" + chat_lines() + tail()), false;
    window = window_id();
    if (window.empty()) return (why = "no main window"), false;
    return true;
  }

  int last_row() const { return static_cast<int>(answers.size()) * 2 - 1; }

  // The app's lines about the chat, and the end of its output, for a failure.
  std::string chat_lines() const {
    std::string lines;
    std::istringstream out(desktop.app->output());
    for (std::string line; std::getline(out, line);) if (line.find("[Chat]") != std::string::npos) lines += line.substr(0, 400) + "\n";
    return lines;
  }
  std::string tail() const {
    const std::string& out = desktop.app->output();
    return out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
  }

  // What the transcript shows now (the probe's "[Probe] view" lines), with its answers in the page under "answers".
  nlohmann::json view() {
    using namespace std::chrono_literals;
    ++views;
    const std::string seq = "{\"seq\":" + std::to_string(views);
    if (!ChatAppDesktop::keys("ctrl+shift+F8") || !desktop.app->wait_for_output("[Probe] view-end " + seq + "}", 20s)) return nullptr;
    const std::string& out = desktop.app->output();
    const auto line = [&](std::size_t at) {
      const auto from = out.find('{', at);
      return nlohmann::json::parse(out.substr(from, out.find('\n', from) - from), nullptr, false);
    };
    nlohmann::json shown = line(out.find("[Probe] view " + seq + ","));
    if (!shown.is_object()) return nullptr;
    shown["answers"] = nlohmann::json::array();
    const std::string answer = "[Probe] view-answer " + seq + ",";
    for (auto at = out.find(answer); at != std::string::npos; at = out.find(answer, at + 1)) shown["answers"].push_back(line(at));
    return shown;
  }

  // A real click at (x, y) in the window, with shift held for `extend`.
  bool click(int x, int y, bool extend = false) const {
    const std::string xdotool = kBoundedXdotool;
    const std::string command = xdotool + "mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " && " +
                                (extend ? xdotool + "keydown shift && " + xdotool + "click 1 && " + xdotool + "keyup shift"
                                        : xdotool + "click 1");
    return std::system(command.c_str()) == 0;
  }

  static bool press(const std::string& key, int times = 1) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += " " + key;
    return std::system(("xdotool key --delay 40" + keys).c_str()) == 0;
  }

  // A fast turn of the wheel over the middle of the view `shown`: `clicks` notches down (or up).
  bool spin(const nlohmann::json& shown, int clicks, bool down) const {
    const int x = (shown["view"]["left"].get<int>() + shown["view"]["right"].get<int>()) / 2;
    const int y = (shown["view"]["top"].get<int>() + shown["view"]["bottom"].get<int>()) / 2;
    return std::system(fmt::format("{}mousemove --window {} {} {} && xdotool click --repeat {} --delay 8 {}", kBoundedXdotool, window, x, y,
                                   clicks, down ? 5 : 4).c_str()) == 0;
  }

  // A click into the transcript gives it the keyboard (the composer has it
  // after a start). It goes to the margin beside the rows, halfway down: in
  // the middle of the view it could land on a link or a code block's button,
  // which takes the keyboard itself.
  bool focus_transcript() {
    const nlohmann::json shown = view();
    if (!shown.is_object()) return false;
    if (!click(shown["view"]["left"].get<int>() + 8, (shown["view"]["top"].get<int>() + shown["view"]["bottom"].get<int>()) / 2)) {
      return false;
    }
    const nlohmann::json after = view();
    return after.is_object() && after.value("focus", "") == "chat-transcript-scroller";
  }

  // The main window's X id.
  static std::string window_id() {
    FILE* pipe = ::popen((std::string(kBoundedXdotool) + "search --onlyvisible --name '^Orvane$' 2>/dev/null | head -1").c_str(), "r");
    if (!pipe) return "";
    char buffer[64] = {};
    std::string id = std::fgets(buffer, sizeof buffer, pipe) ? buffer : "";
    ::pclose(pipe);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
  }

  static bool at_end(const nlohmann::json& shown) { return shown.is_object() && shown.value("to_end", 1e9) <= 2; }
  // The view at the start: scrolled to the top, the first row there.
  static bool at_start(const nlohmann::json& shown) {
    return shown.is_object() && shown["scroll_top"].get<int>() <= 1 && !shown["rows"].empty() && shown["rows"].front().get<int>() == 0;
  }

  HttpTestServer model;
  ChatAppDesktop desktop{"Paragraph 1 of the long answer"};
  std::vector<std::string> answers;
  std::string window;
  int views = 0;
};

// The keys and spins of the reading rounds, by what they are.
enum class ReadingMove { kPageUpRun, kWheelUp, kHome, kPageDownAfterHome, kWheelDown, kEnd, kPageUpAfterEnd };
inline constexpr const char* kReadingMoveNames[] = {"page_up_run", "wheel_up", "home", "page_down_after_home", "wheel_down", "end", "page_up_after_end"};

// The transcript given the keyboard with a click, then `rounds` rounds:
// from anywhere (some pages up, or a spin of the wheel up), Home, Page Down,
// now and then a spin down (the second round has one), End and Page Up.
// After each move `settled(move, what)` gives the view the reader reads then;
// `check(holds, what, view)` is told whether Home and End reached the ends
// and Page Down and Page Up moved the view. False when a key or a view could
// not be had.
template <class Settled, class Check>
bool read_with_keys(LongConversationWindow& reading, Settled settled, Check check, int rounds) {
  using nlohmann::json;
  if (!reading.focus_transcript()) return false;
  for (int round = 0; round < rounds; ++round) {
    json shown = reading.view();
    if (!shown.is_object()) return false;
    const bool wheel = round % 2 == 1;
    if (!(wheel ? reading.spin(shown, 20 + round * 3, false) : LongConversationWindow::press("Prior", 3 + round * 4))) return false;
    if (!settled(wheel ? ReadingMove::kWheelUp : ReadingMove::kPageUpRun, fmt::format("round {}: {}", round, wheel ? "wheel spin up" : "Page Up run"))
             .is_object()) {
      return false;
    }
    if (!LongConversationWindow::press("Home")) return false;
    shown = settled(ReadingMove::kHome, fmt::format("round {}: Home", round));
    if (!shown.is_object()) return false;
    check(LongConversationWindow::at_start(shown), fmt::format("round {}: Home reaches the start", round), shown);
    if (!LongConversationWindow::press("Next")) return false;
    json after = settled(ReadingMove::kPageDownAfterHome, fmt::format("round {}: Page Down after Home", round));
    if (!after.is_object()) return false;
    check(after["scroll_top"].get<int>() - shown["scroll_top"].get<int>() >= shown["client_height"].get<int>() / 2,
          fmt::format("round {}: Page Down after Home moves a page", round), after);
    if (round % 3 == 1) {
      if (!reading.spin(after, 30, true)) return false;
      if (!settled(ReadingMove::kWheelDown, fmt::format("round {}: wheel spin down", round)).is_object()) return false;
    }
    if (!LongConversationWindow::press("End")) return false;
    shown = settled(ReadingMove::kEnd, fmt::format("round {}: End", round));
    if (!shown.is_object()) return false;
    check(LongConversationWindow::at_end(shown), fmt::format("round {}: End reaches the end", round), shown);
    if (!LongConversationWindow::press("Prior")) return false;
    after = settled(ReadingMove::kPageUpAfterEnd, fmt::format("round {}: Page Up after End", round));
    if (!after.is_object()) return false;
    check(after["to_end"].get<int>() - shown["to_end"].get<int>() >= shown["client_height"].get<int>() / 2,
          fmt::format("round {}: Page Up after End moves a page", round), after);
  }
  return true;
}

}  // namespace orvane::test
