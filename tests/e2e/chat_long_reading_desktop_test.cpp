// Long conversations read as users read them, in the real executable's main
// window under Xvfb: a stored conversation of 100 ordinary turns (1 to 20 KB
// answers, plain and with Markdown) and one of five long answers (a plain one
// of about 113 KB and a rich one of 150 KB, taken in turn), opened at their end.
//
// - A selection made with real clicks and keys from a long answer's first
//   paragraph to its last line copies it whole: the clipboard holds the
//   stored answer's words in order, right after the conversation opened
//   (Page Up to the last answer's start, a click, End twice, a shift+click
//   on its last line, Ctrl+C) and again for an answer in the middle (its end
//   reached with Page Down).
// - Home and End reach the start and the end in 10 of 10 presses from
//   anywhere (after Page Up runs and wheel spins), and Page Up and Page Down
//   move the view after each; the row clicked into has long left the page.
// - 0.3 s after each key and after each wheel spin, at most a tenth of the
//   view is empty or holds a piece not formatted yet, and no Markdown marks
//   show (the page's probe reads the view; screenshots go to web/test-results).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/chat_answer_texts.h"
#include "e2e/chat_app_desktop.h"
#include "support/http_test_server.h"

namespace orvane {
namespace chat_long_reading_desktop_test {

using nlohmann::json;
using namespace std::chrono_literals;

using test::ordinary_markdown;
using test::paragraph;
using test::rich_markdown;

// An answer of about `bytes`, its opening and then paragraphs, ending "End of answer N.".
std::string answer(const std::string& opening, std::size_t bytes, int number) {
  std::string text = opening.empty() ? paragraph(1) : opening;
  for (int next = 2; text.size() < bytes; ++next) text += paragraph(next);
  return text + fmt::format("End of answer {}.", number);
}

// A stored conversation of these answers, each after a short question.
std::string conversation(const std::vector<std::string>& answers) {
  json messages = json::array();
  const std::int64_t start = 1'700'000'000'000;
  for (std::size_t turn = 0; turn < answers.size(); ++turn) {
    messages.push_back({{"id", fmt::format("q{}", turn + 1)}, {"role", "user"}, {"timestamp", start + 2000 * static_cast<std::int64_t>(turn)},
                        {"content", {{{"type", "text"}, {"text", fmt::format("write answer {}", turn + 1)}}}}});
    messages.push_back({{"id", fmt::format("a{}", turn + 1)}, {"role", "assistant"}, {"timestamp", start + 2000 * static_cast<std::int64_t>(turn) + 1000},
                        {"provider", "openai_compatible"}, {"model", "gpt-test"},
                        {"usage", {{"input", 10}, {"output", 300}, {"elapsed_ms", 1000}}},
                        {"content", {{{"type", "text"}, {"text", answers[turn]}}}}});
  }
  return json{{"session_id", "s1"}, {"created_at", start}, {"updated_at", start}, {"messages", messages}}.dump();
}

// The words of a text in order: runs of letters, digits and "_", and each other
// character beyond ASCII (a Chinese character is a word); marks and spaces go.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> found;
  std::string word;
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char lead = text[at];
    if (lead < 0x80) {
      if (std::isalnum(lead) || lead == '_') {
        word += static_cast<char>(lead);
      } else if (!word.empty()) {
        found.push_back(std::move(word));
        word.clear();
      }
      ++at;
      continue;
    }
    if (!word.empty()) found.push_back(std::move(word));
    word.clear();
    const std::size_t bytes = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string character = text.substr(at, bytes);
    // Punctuation of Chinese text ("，", "。") is a mark like any other.
    if (character != "，" && character != "。" && character != "、") found.push_back(character);
    at += bytes;
  }
  if (!word.empty()) found.push_back(std::move(word));
  return found;
}

// The words a reader copies of a stored answer: its fences' lines left out,
// its images as their description (the web view copies an image's alt text).
std::vector<std::string> shown_words(const std::string& markdown) {
  std::string text;
  std::istringstream lines(markdown);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("```")) continue;
    text += std::regex_replace(line, std::regex(R"(!\[([^\]]*)\]\([^)]*\))"), "$1") + "\n";
  }
  return words(text);
}

// Where two word lists first differ, with some words around it.
std::string first_difference(const std::vector<std::string>& want, const std::vector<std::string>& got) {
  std::size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  const auto around = [at](const std::vector<std::string>& list) {
    std::string text;
    for (std::size_t i = at >= 8 ? at - 8 : 0; i < std::min(list.size(), at + 8); ++i) text += (i == at ? "[" : "") + list[i] + (i == at ? "] " : " ");
    return text;
  };
  return fmt::format("{} words stored, {} copied; the first difference at word {}: stored \"{}\", copied \"{}\"", want.size(), got.size(), at,
                     around(want), around(got));
}

class ChatLongReading : public ::testing::Test {
 protected:
  // The app on the chat page with the stored conversation of `answers`, opened at its end.
  void open(const std::vector<std::string>& answers_to_store) {
    answers = answers_to_store;
    desktop.write_config(model.url("/v1"));
    std::filesystem::create_directories(desktop.config_dir() / "chat_sessions");
    std::ofstream(desktop.config_dir() / "chat_sessions" / "current.json") << conversation(answers);
    std::string why;
    ASSERT_TRUE(desktop.start(why)) << why << "\n" << (desktop.app ? desktop.app->output() : "");
    // Opened at the end: the last answer's last line in view.
    json shown;
    for (int attempt = 0; attempt < 60; ++attempt) {
      shown = view();
      if (shown.is_object() && shown.value("to_end", 1e9) <= 2 && shown.contains("answers") && !shown["answers"].empty() &&
          shown["answers"].back()["index"].get<int>() == last_row()) {
        break;
      }
      std::this_thread::sleep_for(500ms);
    }
    ASSERT_TRUE(shown.is_object() && shown.value("to_end", 1e9) <= 2) << shown.dump() << "\n" << chat_lines() << tail();
    window = window_id();
    ASSERT_FALSE(window.empty());
  }

  int last_row() const { return static_cast<int>(answers.size()) * 2 - 1; }
  // The app's lines about the chat, for a failure.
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

  static std::string window_id() {
    FILE* pipe = ::popen((std::string(test::kBoundedXdotool) + "search --onlyvisible --name '^Orvane$' 2>/dev/null | head -1").c_str(), "r");
    if (!pipe) return "";
    char buffer[64] = {};
    std::string id = std::fgets(buffer, sizeof buffer, pipe) ? buffer : "";
    ::pclose(pipe);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
  }

  // What the transcript shows now (the probe's "[Probe] view" lines), with its answers in the page under "answers".
  json view() {
    ++views;
    const std::string seq = "{\"seq\":" + std::to_string(views);
    if (!test::ChatAppDesktop::keys("ctrl+shift+F8") || !desktop.app->wait_for_output("[Probe] view-end " + seq + "}", 20s)) return nullptr;
    const std::string& out = desktop.app->output();
    const auto line = [&](std::size_t at) {
      const auto from = out.find('{', at);
      return json::parse(out.substr(from, out.find('\n', from) - from), nullptr, false);
    };
    json shown = line(out.find("[Probe] view " + seq + ","));
    if (!shown.is_object()) return nullptr;
    shown["answers"] = json::array();
    const std::string answer = "[Probe] view-answer " + seq + ",";
    for (auto at = out.find(answer); at != std::string::npos; at = out.find(answer, at + 1)) shown["answers"].push_back(line(at));
    return shown;
  }

  // A real click at (x, y) in the window, with shift held for `extend`.
  bool click(int x, int y, bool extend = false) {
    const std::string xdotool = test::kBoundedXdotool;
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

  // A fast turn of the wheel over the transcript: `clicks` notches down (or up).
  bool spin(const json& shown, int clicks, bool down) {
    const int x = (shown["view"]["left"].get<int>() + shown["view"]["right"].get<int>()) / 2;
    const int y = (shown["view"]["top"].get<int>() + shown["view"]["bottom"].get<int>()) / 2;
    return std::system(fmt::format("{}mousemove --window {} {} {} && xdotool click --repeat {} --delay 8 {}", test::kBoundedXdotool, window, x, y,
                                   clicks, down ? 5 : 4).c_str()) == 0;
  }

  // 0.3 s after a key or a spin: what the view shows, with a screenshot beside
  // it; at most a tenth of it empty or plain, and no Markdown marks.
  json settled_view(const std::string& after) {
    std::this_thread::sleep_for(300ms);
    const std::filesystem::path folder = ORVANE_WEB_TEST_RESULTS;
    std::filesystem::create_directories(folder);
    const std::string picture = (folder / fmt::format("chat-long-reading-{}-{}.png", name, shots++)).string();
    auto shot = std::async(std::launch::async, [picture] { return std::system(("import -window root " + picture).c_str()); });
    json shown = view();
    shot.wait();
    EXPECT_TRUE(shown.is_object()) << after;
    if (!shown.is_object()) return shown;
    EXPECT_LE(shown["empty"].get<double>() + shown["plain"].get<double>(), 0.1) << after << ": " << shown.dump() << " (" << picture << ")";
    EXPECT_EQ(shown["marks"].get<int>(), 0) << after << ": " << shown.dump() << " (" << picture << ")";
    return shown;
  }

  // A click into the middle of the transcript gives it the keyboard (the composer has it after a start).
  void focus_transcript() {
    const json shown = view();
    ASSERT_TRUE(shown.is_object());
    ASSERT_TRUE(click((shown["view"]["left"].get<int>() + shown["view"]["right"].get<int>()) / 2,
                      (shown["view"]["top"].get<int>() + shown["view"]["bottom"].get<int>()) / 2));
    const json after = view();
    ASSERT_EQ(after.value("focus", ""), "chat-transcript-scroller") << after.dump();
  }

  // The probe's entry for the answer of row `row`, or null when it is not in the page.
  static json answer_of(const json& shown, int row) {
    for (const auto& entry : shown["answers"]) if (entry["index"].get<int>() == row) return entry;
    return nullptr;
  }

  // Page Up or Page Down until the answer of `row` starts in the view, its first line in sight.
  ::testing::AssertionResult bring_to_top(int row) {
    for (int attempt = 0; attempt < 40; ++attempt) {
      const json shown = view();
      if (!shown.is_object()) return ::testing::AssertionFailure() << "no view " << views << ": " << tail();
      const int top = shown["view"]["top"].get<int>();
      const int page = std::max(100, shown["client_height"].get<int>() - 48);
      const json entry = answer_of(shown, row);
      int pages = 0;
      if (entry.is_null()) {
        const int first = shown["rows"].empty() ? 0 : shown["rows"].front().get<int>();
        pages = first > row ? -20 : 20;
      } else {
        const int offset = entry["top"].get<int>() - top;
        if (offset >= 0 && offset < shown["client_height"].get<int>() - 80 && entry["first"].is_object()) return ::testing::AssertionSuccess();
        pages = offset < 0 ? -((-offset + page - 1) / page) : std::max(1, offset / page);
      }
      if (!press(pages < 0 ? "Prior" : "Next", std::min(60, std::abs(pages)))) return ::testing::AssertionFailure() << "xdotool";
    }
    return ::testing::AssertionFailure() << "the answer of row " << row << " never came to the view's top: " << view().dump();
  }

  // The clipboard's text, as another program reads it.
  static std::string clipboard() {
    FILE* pipe = ::popen("timeout 20 xclip -selection clipboard -o -t UTF8_STRING", "r");
    if (!pipe) return "";
    std::string text;
    char buffer[65536];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, read);
    ::pclose(pipe);
    return text;
  }

  // A selection made by hand from the first paragraph of the answer of `row`
  // to its last line, copied: the clipboard has the stored answer's words.
  // `to_end`: its last line is reached with End (the last answer), else with Page Down.
  void copy_whole(int row, bool to_end) {
    ASSERT_NO_FATAL_FAILURE(focus_transcript());
    ASSERT_TRUE(bring_to_top(row));
    const json shown = view();
    const json entry = answer_of(shown, row);
    ASSERT_TRUE(entry.is_object() && entry["first"].is_object()) << shown.dump();
    ASSERT_TRUE(click(entry["first"]["left"].get<int>() + 1, (entry["first"]["top"].get<int>() + entry["first"]["bottom"].get<int>()) / 2));
    json last;
    if (to_end) {
      ASSERT_TRUE(press("End", 2));
      last = settled_view("End twice");
    } else {
      for (int attempt = 0; attempt < 200; ++attempt) {
        last = view();
        const json now = answer_of(last, row);
        ASSERT_TRUE(now.is_object()) << "the selection's row left the page: " << last.dump();
        if (!now["last"].is_object()) {
          ASSERT_TRUE(press("Next"));
          continue;
        }
        const int top = last["view"]["top"].get<int>();
        const int bottom = last["view"]["bottom"].get<int>();
        const int page = std::max(100, last["client_height"].get<int>() - 48);
        const int line_top = now["last"]["top"].get<int>();
        const int line_bottom = now["last"]["bottom"].get<int>();
        if (line_bottom < bottom && line_top > top) break;
        // Below the view: the pages to it; above (one page too far): one back.
        ASSERT_TRUE(line_top >= bottom ? press("Next", std::max(1, (line_bottom - bottom) / page)) : press(line_top <= top ? "Prior" : "Next"));
      }
    }
    const json end = answer_of(last, row);
    ASSERT_TRUE(end.is_object() && end["last"].is_object()) << last.dump();
    ASSERT_TRUE(click(end["last"]["right"].get<int>() + 2, (end["last"]["top"].get<int>() + end["last"]["bottom"].get<int>()) / 2, true));
    ASSERT_TRUE(press("ctrl+c"));
    // The copy is there once the clipboard holds this answer's end.
    const std::string ending = fmt::format("End of answer {}.", row / 2 + 1);
    std::string copied;
    for (const auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
      copied = clipboard();
      if (copied.find(ending) != std::string::npos) break;
    }
    const auto want = shown_words(answers[static_cast<std::size_t>(row / 2)]);
    const auto got = words(copied);
    EXPECT_EQ(got == want, true) << "row " << row << ": " << first_difference(want, got) << "; the view then: " << view().dump();
    // Copied, the user clicks elsewhere in the transcript, which ends the selection.
    ASSERT_NO_FATAL_FAILURE(focus_transcript());
  }

  // Home and End from anywhere, ten times, with Page Down and Page Up after each.
  void keys_reach_the_ends() {
    for (int round = 0; round < 10; ++round) {
      // Anywhere: some pages up from the end, or a spin of the wheel.
      json shown = view();
      ASSERT_TRUE(shown.is_object());
      if (round % 2 == 0) {
        ASSERT_TRUE(press("Prior", 3 + round * 4));
      } else {
        ASSERT_TRUE(spin(shown, 20 + round * 3, false));
      }
      settled_view(fmt::format("round {}: {}", round, round % 2 == 0 ? "Page Up run" : "wheel spin up"));
      ASSERT_TRUE(press("Home"));
      shown = settled_view(fmt::format("round {}: Home", round));
      EXPECT_LE(shown["scroll_top"].get<int>(), 1) << "Home, round " << round << ": " << shown.dump();
      EXPECT_EQ(shown["rows"].empty() ? -1 : shown["rows"].front().get<int>(), 0) << shown.dump();
      ASSERT_TRUE(press("Next"));
      json after = settled_view(fmt::format("round {}: Page Down after Home", round));
      EXPECT_GE(after["scroll_top"].get<int>() - shown["scroll_top"].get<int>(), shown["client_height"].get<int>() / 2) << after.dump();
      if (round % 3 == 1) {
        ASSERT_TRUE(spin(after, 30, true));
        settled_view(fmt::format("round {}: wheel spin down", round));
      }
      ASSERT_TRUE(press("End"));
      shown = settled_view(fmt::format("round {}: End", round));
      EXPECT_LE(shown["to_end"].get<int>(), 2) << "End, round " << round << ": " << shown.dump();
      ASSERT_TRUE(press("Prior"));
      after = settled_view(fmt::format("round {}: Page Up after End", round));
      EXPECT_GE(after["to_end"].get<int>() - shown["to_end"].get<int>(), shown["client_height"].get<int>() / 2) << after.dump();
    }
  }

  test::HttpTestServer model;
  test::ChatAppDesktop desktop{"Paragraph 1 of the long answer"};
  std::vector<std::string> answers;
  std::string window;
  std::string name;
  int views = 0;
  int shots = 0;
};

TEST_F(ChatLongReading, AConversationOfAHundredOrdinaryTurnsReadsWholeAndItsKeysReachItsEnds) {
  name = "ordinary";
  const std::string markdown = ordinary_markdown();
  const std::pair<std::string, std::size_t> kinds[] = {{"", 1'000}, {markdown, 5'000}, {"", 20'000}, {markdown, 1'000}, {"", 5'000}, {markdown, 20'000}};
  std::vector<std::string> stored;
  for (int turn = 1; turn <= 100; ++turn) {
    // The last answer a 20 KB one with Markdown.
    const auto& [opening, bytes] = turn == 100 ? kinds[5] : kinds[(turn - 1) % 6];
    stored.push_back(answer(opening, bytes, turn));
  }
  ASSERT_NO_FATAL_FAILURE(open(stored));
  // Right after it opened: the last answer, selected from its start to its end.
  ASSERT_NO_FATAL_FAILURE(copy_whole(last_row(), true));
  ASSERT_NO_FATAL_FAILURE(keys_reach_the_ends());
  // A 20 KB answer with Markdown in the middle (turn 48), its end reached with Page Down.
  ASSERT_NO_FATAL_FAILURE(copy_whole(48 * 2 - 1, false));
}

TEST_F(ChatLongReading, AConversationOfFiveLongAnswersReadsWholeAndItsKeysReachItsEnds) {
  name = "long";
  const std::string rich = rich_markdown();
  std::vector<std::string> stored;
  for (int turn = 1; turn <= 5; ++turn) stored.push_back(turn % 2 == 1 ? answer("", 112'000, turn) : answer(rich, 150'000, turn));
  ASSERT_NO_FATAL_FAILURE(open(stored));
  ASSERT_NO_FATAL_FAILURE(copy_whole(last_row(), true));
  ASSERT_NO_FATAL_FAILURE(keys_reach_the_ends());
  // The rich answer in the middle (turn 4), from its start to its end.
  ASSERT_NO_FATAL_FAILURE(copy_whole(4 * 2 - 1, false));
}

}  // namespace chat_long_reading_desktop_test
}  // namespace orvane
