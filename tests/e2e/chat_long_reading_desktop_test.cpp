// Long conversations read as users read them, in the real executable's main
// window under Xvfb: a stored conversation of twelve ordinary turns (1 to 20
// KB answers, plain and with Markdown) and one of three long answers (a plain
// one of about 113 KB, a rich one of 150 KB, a plain one), opened at their
// end. Each behaviour once; bench/chat_long_reading_webkit.cpp reads 100
// turns and five long answers for ten rounds.
//
// - A selection made with real clicks and keys from a long answer's first
//   paragraph to its last line copies it whole: the clipboard holds the
//   stored answer's words in order, right after the conversation opened
//   (Page Up to the last answer's start, a click, End twice, a shift+click
//   on its last line, Ctrl+C) and again for an answer in the middle (its end
//   reached with Page Down).
// - Home and End reach the start and the end from anywhere (after a Page Up
//   run, and after wheel spins up and down), and Page Up and Page Down move
//   the view after each; the row clicked into has long left the page.
// - After each key and each wheel spin the view comes to show formatted text
//   with no row missing and no Markdown marks (the page's probe reads the
//   view; a screenshot goes to web/test-results when it does not). How soon
//   it does is bench/chat_long_reading_webkit.cpp's figure.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/chat_long_reading.h"
#include "support/eventually.h"

namespace orvane {
namespace chat_long_reading_desktop_test {

using nlohmann::json;
using namespace std::chrono_literals;

using test::LongConversationWindow;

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
  void open(const std::vector<std::string>& answers) {
    std::string why;
    ASSERT_TRUE(reading.open(answers, why)) << why;
  }

  json view() { return reading.view(); }
  static bool press(const std::string& key, int times = 1) { return LongConversationWindow::press(key, times); }
  bool click(int x, int y, bool extend = false) const { return reading.click(x, y, extend); }
  std::string tail() const { return reading.tail(); }

  // The view once it shows formatted text with no row missing (a piece's
  // formatting comes some frames after it came into view) and, after Home or
  // End, once it is there (they seek it while the rows on the way take their
  // size): no Markdown marks show then. A screenshot beside the failure when it never does.
  json formatted_view(const std::string& after, test::ReadingMove move) {
    json shown;
    const bool formatted = test::eventually([&] {
      shown = view();
      if (!shown.is_object() || shown["empty"].get<double>() != 0 || shown["plain"].get<double>() != 0) return false;
      return move == test::ReadingMove::kHome ? LongConversationWindow::at_start(shown)
             : move == test::ReadingMove::kEnd ? LongConversationWindow::at_end(shown)
                                                : true;
    });
    if (!formatted) {
      const std::filesystem::path folder = ORVANE_WEB_TEST_RESULTS;
      std::filesystem::create_directories(folder);
      const std::string picture = (folder / fmt::format("chat-long-reading-{}-{}.png", name, shots++)).string();
      const bool shot = std::system(("import -window root " + picture).c_str()) == 0;
      ADD_FAILURE() << after << ": never formatted: " << shown.dump() << " (" << (shot ? picture : "no screenshot") << ")";
      return shown;
    }
    EXPECT_EQ(shown["marks"].get<int>(), 0) << after << ": " << shown.dump();
    return shown;
  }

  // A click into the middle of the transcript gives it the keyboard (the composer has it after a start).
  void focus_transcript() { ASSERT_TRUE(reading.focus_transcript()) << view().dump(); }

  // The probe's entry for the answer of row `row`, or null when it is not in the page.
  static json answer_of(const json& shown, int row) {
    for (const auto& entry : shown["answers"]) if (entry["index"].get<int>() == row) return entry;
    return nullptr;
  }

  // Page Up or Page Down until the answer of `row` starts in the view, its first line in sight.
  ::testing::AssertionResult bring_to_top(int row) {
    for (int attempt = 0; attempt < 40; ++attempt) {
      const json shown = view();
      if (!shown.is_object()) return ::testing::AssertionFailure() << "no view " << reading.views << ": " << tail();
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

  // The clipboard's text, as another program reads it. Asked as
  // text/plain;charset=utf-8: xclip retries a refused UTF8_STRING as STRING,
  // which GTK fills with "\uXXXX" for every character beyond Latin-1, and a
  // busy machine's clipboard, still changing owner, refused it now and then.
  static std::string clipboard() {
    FILE* pipe = ::popen("timeout 20 xclip -selection clipboard -o -t 'text/plain;charset=utf-8'", "r");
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
      last = formatted_view("End twice", test::ReadingMove::kEnd);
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
    const auto want = shown_words(reading.answers[static_cast<std::size_t>(row / 2)]);
    const auto got = words(copied);
    EXPECT_EQ(got == want, true) << "row " << row << ": " << first_difference(want, got) << "; the view then: " << view().dump();
    // Copied, the user clicks elsewhere in the transcript, which ends the selection.
    ASSERT_NO_FATAL_FAILURE(focus_transcript());
  }


  // Home and End from anywhere, with Page Down and Page Up after each: two
  // rounds have each kind of move (a Page Up run, spins up and down).
  void keys_reach_the_ends() {
    const bool walked = test::read_with_keys(
        reading, [&](test::ReadingMove move, const std::string& after) { return formatted_view(after, move); },
        [](bool holds, const std::string& what, const json& shown) { EXPECT_TRUE(holds) << what << ": " << shown.dump(); }, 2);
    ASSERT_TRUE(walked) << "a key, a spin or a view could not be had: " << tail();
  }

  LongConversationWindow reading;
  std::string name;
  int shots = 0;
};

TEST_F(ChatLongReading, AConversationOfOrdinaryTurnsReadsWholeAndItsKeysReachItsEnds) {
  name = "ordinary";
  ASSERT_NO_FATAL_FAILURE(open(test::ordinary_answers(12)));
  // Right after it opened: the last answer, selected from its start to its end.
  ASSERT_NO_FATAL_FAILURE(copy_whole(reading.last_row(), true));
  ASSERT_NO_FATAL_FAILURE(keys_reach_the_ends());
  // A 20 KB answer with Markdown in the middle (turn 6), its end reached with Page Down.
  ASSERT_NO_FATAL_FAILURE(copy_whole(6 * 2 - 1, false));
}

// The long answers, a suite of their own: on a small machine they take most of the time.
class ChatLongAnswersReading : public ChatLongReading {};

TEST_F(ChatLongAnswersReading, AConversationOfLongAnswersReadsWholeAndItsKeysReachItsEnds) {
  name = "long";
  ASSERT_NO_FATAL_FAILURE(open(test::long_answers(3)));
  ASSERT_NO_FATAL_FAILURE(copy_whole(reading.last_row(), true));
  ASSERT_NO_FATAL_FAILURE(keys_reach_the_ends());
  // The rich answer in the middle (turn 2), from its start to its end.
  ASSERT_NO_FATAL_FAILURE(copy_whole(2 * 2 - 1, false));
}

}  // namespace chat_long_reading_desktop_test
}  // namespace orvane
