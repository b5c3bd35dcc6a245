// The focused field through the clipboard, on the fake clipboard and a
// keyboard that plays a small text field: what is read, what the field holds
// afterwards, the keys in their order on virtual time, and the user's
// clipboard put back on every path. Then the text_field tool's arguments and
// result texts through the registry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "agent_tools/tool_registry.h"
#include "core/runtime/runtime.h"
#include "core/text.h"
#include "dictation/text_field/text_field_access.h"
#include "dictation/text_field/text_field_tool.h"
#include "input/keys.h"
#include "platform_fake/fake_clipboard.h"

namespace orvane::dictation::text_field_test {
namespace {

using namespace std::chrono_literals;
using platform::ClipboardSnapshot;

// The picture bytes hold a zero in the middle, so the string is built with an explicit length of
// 6; without it the value would end after 4 bytes. Two formats let the tests tell a full restore
// from one that brings back just the text.
const ClipboardSnapshot kUserClipboard = {{"UTF8_STRING", "UTF8_STRING", 8, "user text"},
                                          {"image/png", "image/png", 8, std::string("\x89PNG\0\1", 6)}};
const std::string kMarker(kClipboardMarker);

input::FocusInfo focus_of(std::string app_name, std::string window_class) {
  input::FocusInfo focus;
  focus.app_name = std::move(app_name);
  focus.window_class = std::move(window_class);
  return focus;
}

// A single-line field played by the keyboard: Ctrl+A selects everything,
// Ctrl+C copies the selection (nothing without one, or what `copy_override`
// puts there), Ctrl+V replaces the selection with the clipboard's text,
// Right collapses the selection at its end. Every stroke batch is logged
// with the virtual time it arrived at.
class PlayedField final : public input::SyntheticKeyboard {
 public:
  // The start time is taken here, so logged times count from the fixture's construction and not
  // from the call under test. The clock and clipboard are held by reference and must outlive the
  // field.
  PlayedField(platform::fake::FakeClipboard& clipboard, const core::Clock& clock)
      : clipboard_(clipboard), clock_(clock), start_(clock.now_monotonic()) {}

  std::string text;
  std::size_t selection_start = 0, selection_end = 0;
  std::function<void()> copy_override;  // replaces what Ctrl+C does
  // While set, send() reports 0 accepted strokes and returns before logging, so a refused batch
  // leaves no trace in log().
  bool refuse = false;

  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  std::string selected() const { return text.substr(selection_start, selection_end - selection_start); }

  // Maps a whole batch to one name, logs it, then plays its effect on text and selection.
  // Returning the full stroke count tells the caller that everything was accepted. The lock covers
  // the log but not the text or selection.
  std::size_t send(std::span<const input::SyntheticKeyStroke> strokes) override {
    if (refuse) return 0;
    const std::string name = name_of(strokes);
    {
      std::lock_guard lock(mutex_);
      log_.push_back(std::to_string((clock_.now_monotonic() - start_) / 1ms) + " " + name);
    }
    if (name == "Ctrl+A") {
      selection_start = 0;
      selection_end = text.size();
    } else if (name == "Ctrl+C") {
      // A copy without a selection leaves the clipboard as it was. A marker placed beforehand then
      // survives, which is how a read can tell that nothing was copied.
      if (copy_override) {
        copy_override();
      } else if (selection_end > selection_start) {
        (void)clipboard_.set_text(selected());
      }
    } else if (name == "Ctrl+V") {
      // A clipboard without text pastes as an empty string, which still removes the selection.
      const std::string pasted = clipboard_.text().value_or("");
      text.replace(selection_start, selection_end - selection_start, pasted);
      // The right-hand side reads the old start before either offset is assigned, so both land
      // just after the pasted text: "!" pasted at 5 puts the cursor at 6.
      selection_start = selection_end = selection_start + pasted.size();
    } else if (name == "Right") {
      // After a select-all of "hello" the range 0..5 becomes 5..5. Left at 0..5, the next paste
      // would wipe the text.
      selection_start = selection_end;
    }
    return strokes.size();
  }

 private:
  // Expects a non-empty batch. Four strokes that begin with Ctrl are read as a chord named by the
  // second stroke, so 0x56 gives "Ctrl+V"; other batches take the name of their first key.
  static std::string name_of(std::span<const input::SyntheticKeyStroke> strokes) {
    auto key = [](std::uint32_t vk) { return vk == 0x27 ? std::string("Right") : std::string(1, static_cast<char>(vk)); };
    if (strokes.size() == 4 && strokes[0].vk == input::kVkControl) return "Ctrl+" + key(strokes[1].vk);
    return key(strokes[0].vk);
  }

  platform::fake::FakeClipboard& clipboard_;
  const core::Clock& clock_;
  const std::chrono::steady_clock::time_point start_;
  mutable std::mutex mutex_;
  std::vector<std::string> log_;
};

class TextFieldTest : public ::testing::Test {
 protected:
  TextFieldTest() { clipboard.hold(kUserClipboard); }

  // Drives an operation to its end on the virtual clock in 1 ms steps, for at most 5000 steps or 5
  // virtual seconds. Work that is due runs before each step, so waits end on their exact
  // millisecond.
  template <class T>
  T run(boost::asio::awaitable<T> operation) {
    auto task = runtime.spawn(std::move(operation));
    for (int i = 0; i < 5000 && !task.is_finished(); ++i) {
      runtime.run_until_idle();
      // The clock stands still once the task has finished. Tests rely on this when they compare
      // elapsed time exactly and when the next operation's log times continue from the last one.
      if (!task.is_finished()) runtime.advance(1ms);
    }
    auto joined = std::move(task).join();
    EXPECT_TRUE(joined.has_value());
    return std::move(*joined);
  }
  void field_holds(std::string text, std::size_t start, std::size_t end) {
    field.text = std::move(text);
    field.selection_start = start;
    field.selection_end = end;
  }

  // Declaration order matters: the field takes the runtime's clock, and the output and the access
  // object are built on the members above them. With no worker threads, the work advances when
  // run() drives it.
  core::runtime::Runtime runtime{{.worker_threads = 0, .virtual_time = true}};
  platform::fake::FakeClipboard clipboard;
  PlayedField field{clipboard, runtime.clock()};
  platform::fake::FakeUnicodeKeyboard typing;
  // The pause hook does nothing, so pauses made through it leave the virtual clock alone. The
  // times in the field's log come from waits on the runtime.
  TextOutput output{{clipboard, field, typing, core::system_clock(), [](std::chrono::milliseconds) {}}};
  std::shared_ptr<TextFieldAccess> access =
      std::make_shared<TextFieldAccess>(TextFieldServices{clipboard, field, output});
};

// The clipboard alone shows what the copy did, so each case plays a different outcome. Text that
// merely contains the marker is a real copy; only the exact marker, or no text at all, may read as
// no selection.
TEST_F(TextFieldTest, ReadSelectionTellsACopyOfNothingFromOlderText) {
  struct Case {
    const char* name;
    std::function<void()> copy;  // what the application's copy does; empty: copies its selection
    std::optional<std::string> read;
  };
  const Case cases[] = {
      {"nothing selected", nullptr, std::nullopt},
      {"only a bitmap", [this] { clipboard.hold({{"image/png", "image/png", 8, "png"}}); }, std::nullopt},
      {"the marker's characters in a longer text", [this] { clipboard.hold_text(kMarker + "x"); }, kMarker + "x"},
      {"the selection", [this] { (void)clipboard.set_text("brave"); }, "brave"},
  };
  for (const Case& c : cases) {
    clipboard.hold(kUserClipboard);
    // An empty selection at 6 makes the default copy do nothing, so whatever is read comes from
    // the case's own copy function.
    field_holds("hello brave world", 6, 6);
    field.copy_override = c.copy;
    // A default-constructed field carries no application name, which is reported as "Unknown".
    auto selection = run(access->read_selection({}));
    ASSERT_TRUE(selection.has_value()) << c.name << ": " << selection.error();
    EXPECT_EQ(selection->text, c.read) << c.name;
    EXPECT_EQ(selection->app_name, "Unknown") << c.name;
    EXPECT_EQ(clipboard.content(), kUserClipboard) << c.name;
  }
  EXPECT_EQ(clipboard.writes().front(), "text " + kMarker) << "the marker goes first";
  // One read lasts 230 ms: 30 ms before the copy and 200 ms after it. The second therefore starts
  // at 230 and copies at 260. Four entries for four cases also show that no read retries or
  // selects everything.
  EXPECT_THAT(field.log(), ::testing::ElementsAre("30 Ctrl+C", "260 Ctrl+C", "490 Ctrl+C", "720 Ctrl+C"));
}

TEST_F(TextFieldTest, ReadAllKeepsASelectionAndCollapsesItsOwnSelectAll) {
  // Offsets are half open: 6..11 is "brave". With something selected, the first copy answers the
  // read and the rest of the field is not fetched.
  field_holds("hello brave world", 6, 11);
  auto selected = run(access->read_all({}));
  ASSERT_TRUE(selected.has_value()) << selected.error();
  EXPECT_EQ(selected->full_text, "brave");
  EXPECT_EQ(selected->selection, "brave");
  EXPECT_THAT(field.log(), ::testing::ElementsAre("30 Ctrl+C")) << "no select-all";
  EXPECT_EQ(field.selected(), "brave");

  field_holds("hello", 5, 5);
  auto whole = run(access->read_all({}));
  ASSERT_TRUE(whole.has_value()) << whole.error();
  EXPECT_EQ(whole->full_text, "hello");
  EXPECT_EQ(whole->selection, std::nullopt);
  // The second read starts at 230 and copies at 260. With the marker still there 200 ms later it
  // selects all at 460, copies at 560, and collapses the selection at 860.
  EXPECT_THAT(field.log(), ::testing::ElementsAre("30 Ctrl+C", "260 Ctrl+C", "460 Ctrl+A", "560 Ctrl+C", "860 Right"));
  EXPECT_EQ(clipboard.content(), kUserClipboard);
  // An insertion after the read adds to the text instead of replacing it.
  ASSERT_TRUE(run(access->insert_at_cursor("!")));
  EXPECT_EQ(field.text, "hello!");

  // Select-all on an empty field yields the range 0..0, so the second copy also changes nothing
  // and the text stays absent rather than becoming an empty string.
  field_holds("", 0, 0);
  auto empty = run(access->read_all({}));
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_EQ(empty->full_text, std::nullopt);
  EXPECT_EQ(clipboard.content(), kUserClipboard);
}

TEST_F(TextFieldTest, FailuresComeFirstOrPutTheUserClipboardBack) {
  // The marker is the first thing written, so a locked clipboard stops the read before a key could
  // disturb the field.
  clipboard.set_locked(true);
  auto held = run(access->read_selection({}));
  ASSERT_FALSE(held.has_value());
  EXPECT_EQ(held.error(), "Failed to set clipboard marker: Failed to open clipboard");
  EXPECT_TRUE(field.log().empty()) << "no key before the marker";
  clipboard.set_locked(false);
  EXPECT_EQ(clipboard.content(), kUserClipboard);

  // Here the marker is already on the clipboard when the keyboard refuses the copy, so the error
  // path has to restore the user's contents itself.
  field.refuse = true;
  auto refused = run(access->read_all({}));
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error(), ::testing::StartsWith("Failed to simulate Ctrl+C: "));
  EXPECT_EQ(clipboard.content(), kUserClipboard) << "the marker does not stay";
  EXPECT_THAT(run(access->replace_all({}, "x")).error(), ::testing::StartsWith("Failed to simulate Ctrl+A: "));
  field.refuse = false;

  // The failure is armed for one write. It hits the pasted text itself, so Ctrl+V is not sent; the
  // empty log at the end of the test depends on that.
  clipboard.fail_next_text_write("Failed to open clipboard");
  auto unpasted = run(access->replace_selection("new"));
  ASSERT_FALSE(unpasted.has_value());
  EXPECT_EQ(unpasted.error(), "Failed to paste: Failed to open clipboard");
  EXPECT_EQ(clipboard.content(), kUserClipboard);

  // In a terminal Ctrl+C interrupts the running program instead of copying, so these fields are
  // turned down before a key is sent.
  const FocusedField terminal = focused_field_of(focus_of("xterm", "XTerm"));
  EXPECT_TRUE(terminal.terminal);
  EXPECT_TRUE(focused_field_of(focus_of("wezterm-gui", "org.wezfurlong.wezterm")).terminal);
  EXPECT_FALSE(focused_field_of(focus_of("gedit", "Gedit")).terminal);
  EXPECT_EQ(run(access->read_selection(terminal)).error(), "Failed to simulate Ctrl+C: the focused window is a terminal");
  EXPECT_EQ(run(access->read_all(terminal)).error(), "Failed to simulate Ctrl+C: the focused window is a terminal");
  EXPECT_EQ(run(access->replace_all(terminal, "x")).error(), "Failed to simulate Ctrl+A: the focused window is a terminal");
  // Covers the whole test, not just the terminal calls: refused batches are not logged, and the
  // other failures came before their key.
  EXPECT_TRUE(field.log().empty());
}

// A blank replacement succeeds without touching the field, yet takes the same time as a paste.
TEST_F(TextFieldTest, WritesPasteOverTheSelectionAndWaitForTheField) {
  field_holds("hello brave world", 6, 11);
  const auto start = runtime.clock().now_monotonic();
  ASSERT_TRUE(run(access->replace_selection(" \t")));
  EXPECT_EQ(runtime.clock().now_monotonic() - start, 1200ms) << "a blank text waits as a paste would";
  EXPECT_TRUE(field.log().empty());
  EXPECT_EQ(field.text, "hello brave world");

  ASSERT_TRUE(run(access->replace_all({}, "kind")));
  EXPECT_EQ(field.text, "kind");
  // The log counts from construction, so the blank call's 1200 ms come first. Select-all follows
  // at once and the paste 100 ms later.
  EXPECT_THAT(field.log(), ::testing::ElementsAre("1200 Ctrl+A", "1300 Ctrl+V"));
  EXPECT_EQ(clipboard.content(), kUserClipboard);
}

class TextFieldToolTest : public TextFieldTest {
 protected:
  TextFieldToolTest() {
    registry.set_log_enabled(false);
    registry.register_agent_tool(make_text_field_tool(access));
  }
  // Runs one tool call with a fresh context and gedit as the focused application, so no state in
  // the context carries over between calls.
  agent::ToolOutcome call(json::Value arguments) {
    auto context = std::make_shared<agent::ToolContext>();
    context->focus_info = focus_of("gedit", "Gedit");
    return run(registry.execute_registered_tool("text_field", std::move(arguments), context));
  }
  agent::ToolRegistry registry;
};

// A value of the wrong type counts as missing: action 3, text 5 and a null text give the same
// messages as an absent parameter. Action names are case-sensitive.
TEST_F(TextFieldToolTest, ArgumentErrorsComeBeforeAnyKey) {
  const std::pair<json::Value, std::string> cases[] = {
      {json::Value::object(), "Missing required parameter: action"},
      {{{"action", 3}}, "Missing required parameter: action"},
      {json::Value::array({"read_all"}), "Missing required parameter: action"},
      {{{"action", "READ_ALL"}},
       "Unknown action 'READ_ALL'. Must be one of: read_selection, read_all, replace_selection, replace_all, "
       "insert_at_cursor, get_info."},
      {{{"action", "replace_all"}}, "Missing required parameter 'text' for replace_all"},
      {{{"action", "replace_all"}, {"text", 5}}, "Missing required parameter 'text' for replace_all"},
      {{{"action", "replace_selection"}}, "Missing required parameter 'text' for replace_selection"},
      {{{"action", "insert_at_cursor"}, {"text", nullptr}}, "Missing required parameter 'text' for insert_at_cursor"},
  };
  for (const auto& [arguments, error] : cases) {
    const agent::ToolOutcome outcome = call(arguments);
    ASSERT_FALSE(outcome.has_value()) << arguments.dump();
    EXPECT_EQ(outcome.error(), error) << arguments.dump();
  }
  EXPECT_TRUE(field.log().empty());
  // Not even the marker was written, so validation ends before the clipboard is used.
  EXPECT_TRUE(clipboard.writes().empty());
}

// What the focused field shows marks the run once it is read.
TEST_F(TextFieldToolTest, AReadMarksTheRun) {
  for (const char* action : {"read_selection", "read_all"}) {
    // The range 0..19 covers the whole text, so both actions get it from their first copy.
    field_holds("otp 482913 for bank", 0, 19);
    // Built here instead of through call(), because the mark is checked on the context afterwards.
    // A new one per action keeps the first mark from passing the second.
    auto context = std::make_shared<agent::ToolContext>();
    context->focus_info = focus_of("gedit", "Gedit");
    ASSERT_TRUE(run(registry.execute_registered_tool("text_field", {{"action", action}}, context))) << action;
    EXPECT_TRUE(context->outside_content->marked()) << action;
  }
}

TEST_F(TextFieldToolTest, ResultTexts) {
  const agent::ToolOutcome info = call({{"action", "get_info"}});
  ASSERT_TRUE(info.has_value()) << info.error();
  EXPECT_EQ(info->output, "App: gedit\nEditable: true\nMethod: ClipboardFallback");
  EXPECT_EQ(info->preview, "gedit (editable)");
  EXPECT_TRUE(field.log().empty());

  // Offsets count UTF-8 bytes: four characters of 3 bytes end at 12, leaving " x" unselected. The
  // results report 4, so the tool counts characters, not bytes.
  field_holds("一二三四 x", 0, 12);
  // The stray numeric text is ignored, since a read takes no text.
  const agent::ToolOutcome selection = call({{"action", "read_selection"}, {"text", 7}});
  ASSERT_TRUE(selection.has_value()) << selection.error();
  EXPECT_EQ(selection->title, "text_field: read_selection");
  EXPECT_EQ(selection->output, "Selected text (4 chars, app: gedit, method: ClipboardFallback):\n一二三四");
  EXPECT_EQ(selection->preview, "4 chars selected");
  const agent::ToolOutcome all = call({{"action", "read_all"}});
  EXPECT_EQ(all->output,
            "Full text (4 chars, app: gedit, editable: true, method: ClipboardFallback (selection: 4 chars)):\n一二三四");
  EXPECT_EQ(all->preview, "4 chars total");

  field_holds("", 0, 0);
  EXPECT_EQ(call({{"action", "read_selection"}})->output, "No text selected (app: gedit, method: ClipboardFallback)");
  EXPECT_EQ(call({{"action", "read_all"}})->output, "Text field is empty (app: gedit, method: ClipboardFallback)");

  const std::string unverifiable =
      " (write not verifiable: passive read-back unavailable: Passive text field read is only supported on macOS)";
  // These sit on either side of the preview limit: 30 characters are shown whole, 31 are cut to 30
  // plus "...". The closing "c" would show up if the cut came late.
  const std::string thirty(30, 'a'), thirty_one = std::string(30, 'b') + "c";
  const agent::ToolOutcome replaced = call({{"action", "replace_selection"}, {"text", thirty}});
  ASSERT_TRUE(replaced.has_value()) << replaced.error();
  EXPECT_EQ(replaced->title, "text_field: replace_selection");
  EXPECT_EQ(replaced->output, "Replaced selection with 30 chars" + unverifiable);
  EXPECT_EQ(replaced->preview, "Replaced: " + thirty);
  const agent::ToolOutcome all_replaced = call({{"action", "replace_all"}, {"text", thirty_one}});
  EXPECT_EQ(all_replaced->output, "Replaced all text with 31 chars" + unverifiable);
  EXPECT_EQ(all_replaced->preview, "Replaced all: " + std::string(30, 'b') + "...");
  EXPECT_EQ(field.text, thirty_one);
  // An empty string counts as a given text, unlike null. It takes the blank path, so the note in
  // the result names whitespace instead of the failed read-back.
  const agent::ToolOutcome nothing = call({{"action", "insert_at_cursor"}, {"text", ""}});
  EXPECT_EQ(nothing->output, "Inserted 0 chars at cursor (write not verifiable: whitespace-only text)");
  EXPECT_EQ(nothing->preview, "Inserted: ");
}

// Curly quotes and the long dash become ASCII, each run of blanks becomes one space, and the ends
// are trimmed. The ideographic space counts as blank, so the first input starts directly with its
// quote.
TEST(CollapseWhitespace, PlainsPunctuationAndBlanks) {
  EXPECT_EQ(collapse_whitespace("\u3000 “quoted” — it’s\n\tfine  "), "\"quoted\" - it's fine");
  EXPECT_EQ(collapse_whitespace(" \u2003\n"), "");
}

}  // namespace
}  // namespace orvane::dictation::text_field_test
