// Pastes through the clipboard with the user's clipboard saved and put back,
// and typing, on the fake clipboard and keyboard. The sleeps of a paste move
// a manual clock; a test's sleep hook plays what happens meanwhile.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "dictation/output/text_output.h"
#include "history/latency.h"
#include "input/fake/scripted_desktop.h"
#include "input/keys.h"
#include "platform_fake/fake_clipboard.h"

namespace orvane::dictation {
namespace {

using namespace std::chrono_literals;
using platform::ClipboardSnapshot;

const ClipboardSnapshot kUserClipboard = {{"UTF8_STRING", "UTF8_STRING", 8, "user text"},
                                          {"image/png", "image/png", 8, std::string("\x89PNG\0\1", 6)}};

class TextOutputTest : public ::testing::Test {
 protected:
  // Holding a snapshot is not recorded as a write, so writes() starts empty in each test. Clearing
  // the accept limit lets every key through until a test sets one.
  TextOutputTest() {
    clipboard.hold(kUserClipboard);
    desktop.set_accept_limit(std::nullopt);
  }

  // Built on first use and then kept, so several pastes in one test share the session counter and
  // any saved clipboard.
  TextOutput& output() {
    if (!output_) {
      output_.emplace(TextOutputServices{clipboard, desktop, typing, desktop.clock(),
                                         [this](std::chrono::milliseconds pause) {
                                           // The clock moves before the hook plays, so what the
                                           // hook does happens at the end of the pause. No other
                                           // step moves it here, which makes the timing checks
                                           // exact.
                                           desktop.clock().advance(pause);
                                           if (pause == kClipboardRestoreDelay && during_restore_delay) {
                                             // The hook is cleared before it is called. A hook
                                             // that pastes reaches this same pause again, and
                                             // would otherwise call itself without end.
                                             auto play = std::exchange(during_restore_delay, nullptr);
                                             play();
                                           }
                                         }});
    }
    return *output_;
  }

  platform::fake::FakeClipboard clipboard;
  input::fake::ScriptedDesktop desktop;
  platform::fake::FakeUnicodeKeyboard typing;
  // Runs once, inside the first 1.2 s pause before a restore.
  std::function<void()> during_restore_delay;

 private:
  std::optional<TextOutput> output_;
};

TEST_F(TextOutputTest, PasteSendsCtrlVAndPutsTheWholeUserClipboardBack) {
  auto timings = output().clipboard_paste_text("  hello ", true);
  ASSERT_TRUE(timings.has_value()) << timings.error();
  // The surrounding blanks are pasted untouched: the entry is "text " followed by "  hello ". The
  // single snapshot entry puts both formats back together.
  EXPECT_EQ(clipboard.writes(), (std::vector<std::string>{"text   hello ", "snapshot 2"}));
  EXPECT_EQ(clipboard.content(), kUserClipboard);
  const auto sent = desktop.sent();
  // The chord is nested: Ctrl down, V down, V up, Ctrl up. Releasing Ctrl before V went down would
  // type a letter instead of pasting.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].vk, input::kVkControl);
  EXPECT_TRUE(sent[0].down);
  EXPECT_EQ(sent[1].vk, 0x56u);
  EXPECT_FALSE(sent[2].down);
  EXPECT_EQ(sent[3].vk, input::kVkControl);
  EXPECT_FALSE(sent[3].down);
  ASSERT_TRUE(timings->clipboard_backup_completed && timings->clipboard_write_completed &&
              timings->clipboard_restore_completed);
  // The shortcut waits after the write, and the restore waits after the shortcut, since an
  // application reads the clipboard some time after the keys arrive.
  EXPECT_EQ(timings->paste_shortcut_posted - *timings->clipboard_write_completed, kPasteShortcutDelay);
  EXPECT_EQ(*timings->clipboard_restore_completed - timings->paste_shortcut_posted, kClipboardRestoreDelay);
  EXPECT_EQ(output().paste_session_counter(), 1u);
}

// Blank text, the ideographic space included, is a success without effect: the write time stays
// unset and no session is counted.
TEST_F(TextOutputTest, BlankTextTouchesNothing) {
  auto timings = output().clipboard_paste_text(" \t\n\u3000", true);
  ASSERT_TRUE(timings.has_value());
  EXPECT_FALSE(timings->clipboard_write_completed);
  EXPECT_TRUE(clipboard.writes().empty());
  EXPECT_TRUE(desktop.sent().empty());
  EXPECT_EQ(output().paste_session_counter(), 0u);
}

TEST_F(TextOutputTest, RestoreIsSkippedWhenTheClipboardChangedOrWasEmpty) {
  // The user's copy lands during the pause. Restoring over it would lose newer contents, so the
  // paste leaves it alone.
  during_restore_delay = [this] { clipboard.hold_text("copied meanwhile"); };
  ASSERT_TRUE(output().clipboard_paste_text("hello", true));
  EXPECT_EQ(clipboard.text(), "copied meanwhile");

  // An empty clipboard leaves nothing to bring back, so the pasted text stays.
  clipboard.hold({});
  ASSERT_TRUE(output().clipboard_paste_text("second", true));
  EXPECT_EQ(clipboard.text(), "second");

  // Without a restore request the text stays as well, even though there was earlier content to
  // save.
  ASSERT_TRUE(output().clipboard_paste_text("kept", false));
  EXPECT_EQ(clipboard.text(), "kept");
}

// Two restoring pastes within 1.2 s: the second inherits the first one's
// saved clipboard, so the user's own contents come back, not the first text.
TEST_F(TextOutputTest, OverlappingPastesRestoreTheOldestClipboard) {
  // The second paste runs from start to end inside the first one's pause, its own pause included.
  // When the first resumes, the clipboard is settled, and the log shows one snapshot for two
  // pastes.
  during_restore_delay = [this] { ASSERT_TRUE(output().clipboard_paste_text("second", true)); };
  ASSERT_TRUE(output().clipboard_paste_text("first", true));
  EXPECT_EQ(clipboard.content(), kUserClipboard);
  EXPECT_EQ(clipboard.writes(), (std::vector<std::string>{"text first", "text second", "snapshot 2"}));
}

TEST_F(TextOutputTest, AFailedWriteStillPutsTheOldestClipboardBack) {
  during_restore_delay = [this] {
    // Armed inside the pause, after the first text was written, so the failure hits the second
    // paste. At that moment the clipboard holds "first", and the user's contents exist just in the
    // saved copy.
    clipboard.fail_next_text_write("Failed to set clipboard data");
    auto second = output().clipboard_paste_text("second", true);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), "Failed to set clipboard data");
  };
  ASSERT_TRUE(output().clipboard_paste_text("first", true));
  EXPECT_EQ(clipboard.content(), kUserClipboard);
  // The failed paste counts as a session too.
  EXPECT_EQ(output().paste_session_counter(), 2u);
}

TEST_F(TextOutputTest, ClipboardAndKeyFailures) {
  desktop.set_accept_limit(0);
  auto blocked = output().clipboard_paste_text("hello", true);
  ASSERT_FALSE(blocked.has_value());
  EXPECT_EQ(blocked.error(), "Key combo input was blocked");
  EXPECT_EQ(clipboard.content(), kUserClipboard) << "the restore runs after a failed shortcut";

  // Keys are let through again so that the next error can come from the clipboard alone.
  desktop.set_accept_limit(std::nullopt);
  clipboard.set_locked(true);
  auto locked = output().clipboard_paste_text("hello", true);
  ASSERT_FALSE(locked.has_value());
  EXPECT_EQ(locked.error(), "Failed to open clipboard");
}

TEST_F(TextOutputTest, TypingSendsUtf16UnitsAndReportsShortfalls) {
  ASSERT_TRUE(output().type_text_unicode("a😀\n"));
  // The emoji lies outside the basic plane and takes two UTF-16 units, so this text is four units
  // long.
  EXPECT_EQ(typing.typed(), u"a\U0001F600\n");
  EXPECT_TRUE(clipboard.writes().empty());

  // "a😀" is three units, each sent as a press and a release, which makes 6 events. One accepted
  // unit accounts for 2 of them. Accepting none gives a different message, for blocked input.
  typing.accept_at_most(1);
  auto partial = output().type_text_unicode("a😀");
  ASSERT_FALSE(partial.has_value());
  EXPECT_EQ(partial.error(), "SendInput incomplete: sent 2 of 6");
  typing.accept_at_most(0);
  EXPECT_EQ(output().type_text_unicode("b").error(), "SendInput failed: input was blocked");
}

// Phases and marks go into one list in order of arrival, with their times dropped, so a case
// checks the sequence across both calls.
struct RecordedMarks : history::VoiceInputLatencySink {
  void phase(std::string_view name, std::chrono::steady_clock::time_point) override { names.emplace_back(name); }
  void mark(std::string_view name, std::chrono::steady_clock::time_point) override { names.emplace_back(name); }
  std::vector<std::string> names;
};

// The backup and restore marks appear only when a restore is asked for, and typing skips the
// clipboard marks. A failure ends the list with injection_failed in place of the remaining steps.
TEST_F(TextOutputTest, PhaseMarksFollowTheInsertionRoute) {
  struct Case {
    bool use_clipboard;
    bool restore;
    bool fail;
    std::vector<std::string> marks;
  };
  const Case cases[] = {
      {true, true, false,
       {"injection_started", "clipboard_backup_completed", "clipboard_write_completed", "paste_shortcut_posted",
        "clipboard_restore_completed"}},
      {true, false, false, {"injection_started", "clipboard_write_completed", "paste_shortcut_posted"}},
      {false, false, false, {"injection_started", "type_text_completed"}},
      {true, true, true, {"injection_started", "injection_failed"}},
  };
  for (const Case& c : cases) {
    RecordedMarks marks;
    // Set for each case, so the lock of a failing case cannot leak into another. With the
    // clipboard locked, not even the backup mark is reached.
    clipboard.set_locked(c.fail);
    (void)output().insert_text_with_phase_marks("text", c.use_clipboard, c.restore, &marks);
    // On a mismatch the three flags print as digits, such as 110 for a restoring paste that should
    // succeed.
    EXPECT_EQ(marks.names, c.marks) << c.use_clipboard << c.restore << c.fail;
  }
}

}  // namespace
}  // namespace orvane::dictation
