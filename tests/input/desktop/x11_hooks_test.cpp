// The X hooks on a real display: xdotool's keys reach the hook and drive
// recordings, swallowed combinations never reach the focused window, focus
// capture names that window and its process, restarts leave no threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "core/clock.h"
#include "core/runtime/blocking_pool.h"
#include "input/keyboard_monitor.h"
#include "input/mouse_triggers.h"
#include "input/x11/x11_input.h"
#include "recording_fake.h"
#include "support/eventually.h"
#include "support/x_display.h"

// After the project headers: X's macros (None ...) clash with their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace orvane::input::test {
namespace {

using K = HotkeyKey;

using orvane::test::eventually;

void xdotool(const std::string& arguments) {
  ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

int thread_count() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// A focused top-level window of this process that records the keys it gets.
class TestWindow {
 public:
  TestWindow() : display_(XOpenDisplay(nullptr)) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 10, 10, 300, 200, 0, 0, 0xFFFFFF);
    XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | FocusChangeMask | ButtonPressMask);
    XStoreName(display_, window_, "Orvane input test");
    XClassHint hint{const_cast<char*>("orvane-test"), const_cast<char*>("OrvaneTest")};
    XSetClassHint(display_, window_, &hint);
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  ~TestWindow() {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  Window id() const { return window_; }

  // Key presses received so far, as keysym names.
  std::vector<std::string> pressed() {
    read_events();
    return pressed_;
  }
  // Button presses received so far.
  std::vector<unsigned> clicked() {
    read_events();
    return clicked_;
  }
  // The X input focus itself, not just the window manager's note of it.
  bool focused() {
    read_events();
    return focused_;
  }

 private:
  void read_events() {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == FocusIn || event.type == FocusOut) focused_ = event.type == FocusIn;
      if (event.type == ButtonPress) clicked_.push_back(event.xbutton.button);
      if (event.type == KeyPress) {
        const KeySym keysym = XLookupKeysym(&event.xkey, 0);
        // The menu mask: an unmapped key the hook presses while Alt is held.
        // It lands here when the hotkey's release reached the server before
        // it (the focused window then has the keyboard again), else in the
        // hook's own grab; either is fine, so it is not a key of the test.
        if (keysym == NoSymbol) continue;
        pressed_.push_back(XKeysymToString(keysym));
      }
    }
  }

  Display* display_;
  Window window_;
  std::vector<std::string> pressed_;
  std::vector<unsigned> clicked_;
  bool focused_ = false;
};

class X11Hooks : public testing::Test {
 protected:
  void SetUp() override {
    auto opened = x11::X11Input::open(own_);
    ASSERT_TRUE(opened) << opened.error();
    x11_ = std::move(*opened);
    triggers_ = std::make_unique<KeyboardTriggers>(InputServices{&x11_->key_state(), &x11_->synthetic_keyboard(),
                                                                 &x11_->foreground_window(), &thread_timers(),
                                                                 &core::system_clock(), &work_});
    app_->hotkeys = config::HotkeyConfig{};
    app_->hotkeys.unified_hotkey_mode = config::HotkeyPressMode::ShortPressRecord;
    app_->hotkeys.unified_hotkey = config::HotkeyCombo{{K::LAlt, K::Space}, true};
  }
  void TearDown() override { monitor_.reset(); }

  void start_monitor() {
    monitor_ = std::make_unique<KeyboardMonitor>();
    start_keyboard_monitor(*triggers_, *monitor_, app_, x11_->keyboard_hook_factory());
    ASSERT_TRUE(triggers_->snapshot().hook_installed);
  }

  // The window manager may not manage a new window yet: ask until it is focused.
  void focus(TestWindow& window) {
    const std::string activate = "xdotool windowactivate " + std::to_string(window.id()) + " 2>/dev/null";
    ASSERT_TRUE(eventually([&] {
      auto focus = x11_->foreground_window().capture();
      if (focus && focus->window_id == static_cast<std::uint32_t>(window.id()) && window.focused()) return true;
      (void)std::system(activate.c_str());
      return false;
    }));
  }

  // The recording requests run on a pool of their own, as in the application.
  core::runtime::BlockingPool pool_{1, "trigger-work", {}};
  SerialTriggerWork work_{pool_};
  std::shared_ptr<x11::OwnInjections> own_ = x11::X11Input::new_own_injections();
  std::unique_ptr<x11::X11Input> x11_;
  std::unique_ptr<KeyboardTriggers> triggers_;
  std::shared_ptr<RecordingFake> app_ = std::make_shared<RecordingFake>();
  std::unique_ptr<KeyboardMonitor> monitor_;
};

TEST_F(X11Hooks, XdotoolHotkeyStartsAndStopsARecording) {
  // The hook procedure passes an event on when the poll thread holds the
  // trigger state at that instant; the poll thread then acts on the key
  // state, which the X hook also keeps. Either way the keys came through it.
  TestWindow window;
  focus(window);
  start_monitor();
  xdotool("key alt+space");
  ASSERT_TRUE(eventually([&] { return app_->calls().size() == 1; }));
  EXPECT_THAT(app_->calls()[0], testing::MatchesRegex("start Toggle (Hook|Poll) keyboard_toggle"));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // past the too-soon window of a toggle stop
  xdotool("key alt+space");
  ASSERT_TRUE(eventually([&] { return app_->calls().size() == 2; })) << testing::PrintToString(app_->calls());
  EXPECT_THAT(app_->calls()[1], testing::MatchesRegex("stop (Hook|Poll)"));
  EXPECT_FALSE(app_->is_recording());
}

TEST_F(X11Hooks, SwallowedCombinationNeverReachesTheFocusedWindow) {
  TestWindow window;
  focus(window);
  start_monitor();
  xdotool("key a");
  ASSERT_TRUE(eventually([&] { return window.pressed() == std::vector<std::string>{"a"}; }));
  xdotool("key alt+space");
  ASSERT_TRUE(eventually([&] { return app_->calls().size() == 1; }));
  xdotool("key b");
  ASSERT_TRUE(eventually([&] { return window.pressed().size() >= 3; })) << testing::PrintToString(window.pressed());
  // Alt passes (it is not yet the whole hotkey), Space is swallowed.
  EXPECT_EQ(window.pressed(), (std::vector<std::string>{"a", "Alt_L", "b"}));
}

TEST_F(X11Hooks, FocusCaptureNamesTheFocusedWindowAndItsProcess) {
  TestWindow window;
  focus(window);
  const auto focus = x11_->foreground_window().capture();
  ASSERT_TRUE(focus);
  EXPECT_EQ(focus->window_title, "Orvane input test");
  EXPECT_EQ(focus->window_class, "OrvaneTest");
  EXPECT_EQ(focus->app_pid, static_cast<std::uint32_t>(getpid()));
  EXPECT_EQ(focus->app_executable, std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(focus->app_name, "orvane_input_desktop_tests");
}

TEST_F(X11Hooks, RestartCyclesLeaveExactlyOneHookThread) {
  // Long-press timer threads of earlier tests end within their 300 ms.
  int before = thread_count();
  eventually([&] { return (before = thread_count()) == 1; });
  start_monitor();
  const int running = thread_count();
  EXPECT_EQ(running, before + 2);  // the hook thread and the poll thread
  for (int cycle = 0; cycle < 5; ++cycle) {
    stop_keyboard_monitor(*monitor_);
    // A stopped monitor leaves no thread behind (a timer thread of the load may linger briefly).
    EXPECT_TRUE(eventually([&] { return thread_count() == before; })) << thread_count();
    start_keyboard_monitor(*triggers_, *monitor_, app_, x11_->keyboard_hook_factory());
    EXPECT_TRUE(eventually([&] { return thread_count() == running; })) << thread_count();
  }
  // The last monitor still hears the keyboard.
  xdotool("key alt+space");
  ASSERT_TRUE(eventually([&] { return app_->calls().size() == 1; }));
}

TEST_F(X11Hooks, OwnSyntheticKeysPassThroughWithoutTriggering) {
  TestWindow window;
  focus(window);
  start_monitor();
  ASSERT_TRUE(send_hotkey_combo(x11_->synthetic_keyboard(), "alt+space"));
  xdotool("key a");
  // Had the hook logic run, Space would have been swallowed as the hotkey.
  ASSERT_TRUE(eventually([&] { return window.pressed().size() >= 3; }))
      << testing::PrintToString(window.pressed()) << testing::PrintToString(app_->calls());
  EXPECT_EQ(window.pressed(), (std::vector<std::string>{"Alt_L", "space", "a"}));
  EXPECT_TRUE(app_->calls().empty());
}

// A recording start can take long (a busy machine, the overlay): the hook
// answers the grabbed hotkey before it, so the keyboard is never frozen.
TEST_F(X11Hooks, TypingGoesOnWhileTheStartOfARecordingRuns) {
  std::promise<void> finish_start;
  std::shared_future<void> start_may_finish = finish_start.get_future().share();
  std::atomic<bool> start_running{false};
  app_->before_start = [&] {
    start_running = true;
    start_may_finish.wait();
  };
  TestWindow window;
  focus(window);
  start_monitor();
  xdotool("key alt+space");
  ASSERT_TRUE(eventually([&] { return start_running.load(); }));
  xdotool("key b");
  const bool typed = eventually([&] {
    const auto pressed = window.pressed();
    return !pressed.empty() && pressed.back() == "b";
  });
  finish_start.set_value();
  EXPECT_TRUE(typed) << testing::PrintToString(window.pressed());
  ASSERT_TRUE(eventually([&] { return app_->calls().size() == 1; }));
  EXPECT_TRUE(app_->is_recording());
}

// The dictation pastes through an opening of its own; with the hotkey Ctrl,
// its Ctrl+V must not look like a press of the hotkey.
TEST_F(X11Hooks, ThePasteOfAnotherOpeningSharingTheOwnKeysDoesNotTrigger) {
  app_->hotkeys.unified_hotkey = config::HotkeyCombo{{K::LCtrl}, true};
  auto output = x11::X11Input::open(own_);
  ASSERT_TRUE(output) << output.error();
  TestWindow window;
  focus(window);
  start_monitor();
  ASSERT_TRUE(send_hotkey_combo((*output)->synthetic_keyboard(), "ctrl+v"));
  xdotool("key a");
  ASSERT_TRUE(eventually([&] { return window.pressed().size() >= 3; }))
      << testing::PrintToString(window.pressed()) << testing::PrintToString(app_->calls());
  EXPECT_EQ(window.pressed(), (std::vector<std::string>{"Control_L", "v", "a"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // past a long press
  EXPECT_TRUE(app_->calls().empty()) << testing::PrintToString(app_->calls());
}

// The desktop's own time stamps of the right Alt key, as the hook met them.
class RightAltTimes {
 public:
  void note(const KeyEvent& event) {
    if (event.own || event.vk != 0xA5 || !event.desktop_time_ms) return;
    std::lock_guard lock(mutex_);
    if (event.action == KeyAction::down) {
      down_ms_ = *event.desktop_time_ms;
    } else {
      up_ms_ = *event.desktop_time_ms;
      ++releases_;
    }
  }
  int releases() const {
    std::lock_guard lock(mutex_);
    return releases_;
  }
  // How long the last tap was held, by the desktop's clock.
  std::uint32_t last_hold_ms() const {
    std::lock_guard lock(mutex_);
    return up_ms_ - down_ms_;
  }

 private:
  mutable std::mutex mutex_;
  std::uint32_t down_ms_ = 0;
  std::uint32_t up_ms_ = 0;
  int releases_ = 0;
};

// A keyboard hook that notes the right Alt key's time stamps and reads every
// release `delay` late, as a hook thread of a busy machine does.
class ObservedHook final : public KeyboardHook {
 public:
  ObservedHook(std::unique_ptr<KeyboardHook> hook, std::chrono::milliseconds delay, std::shared_ptr<RightAltTimes> times)
      : hook_(std::move(hook)), delay_(delay), times_(std::move(times)) {}
  void set_swallowable_keys(std::span<const std::uint32_t> vks) override { hook_->set_swallowable_keys(vks); }
  Result<void> install(KeyEventHandler handler) override {
    return hook_->install([handler = std::move(handler), delay = delay_, times = times_](const KeyEvent& event) {
      if (event.action == KeyAction::up && !event.own) std::this_thread::sleep_for(delay);
      times->note(event);
      return handler(event);
    });
  }
  bool pump() override { return hook_->pump(); }
  void remove() override { hook_->remove(); }
  void wake() override { hook_->wake(); }

 private:
  std::unique_ptr<KeyboardHook> hook_;
  std::chrono::milliseconds delay_;
  std::shared_ptr<RightAltTimes> times_;
};

// The default hotkey (right Alt alone, swallowed, short press to dictate)
// tapped as a person does, `taps` times for 80 ms and for 200 ms: each tap
// starts or stops one toggle recording. xdotool presses Alt_L with Alt_R, as
// a held modifier would. `release_delay` slows the hook's reading of releases.
// A tap is judged by how long the desktop itself saw the key down: on a
// loaded machine xdotool can hold a 200 ms tap past 300 ms, which is then no
// short press (when it starts something, it is a long press).
void expect_every_tap_toggles(int taps, std::chrono::milliseconds release_delay) {
  auto x11 = x11::X11Input::open();
  ASSERT_TRUE(x11) << x11.error();
  core::runtime::BlockingPool pool(1, "trigger-work", {});
  SerialTriggerWork work(pool);
  KeyboardTriggers triggers({&(*x11)->key_state(), &(*x11)->synthetic_keyboard(), &(*x11)->foreground_window(),
                             &thread_timers(), &core::system_clock(), &work});
  auto app = std::make_shared<RecordingFake>();
  app->hotkeys = config::default_hotkey_config();
  auto times = std::make_shared<RightAltTimes>();
  KeyboardHookFactory hooks = [desktop = (*x11)->keyboard_hook_factory(), release_delay, times] {
    return std::make_unique<ObservedHook>(desktop(), release_delay, times);
  };
  KeyboardMonitor monitor;
  start_keyboard_monitor(triggers, monitor, app, hooks);
  int short_taps = 0;
  for (const char* hold : {"0.08", "0.2"}) {
    for (int tap = 1; tap <= taps; ++tap) {
      const std::size_t before = app->calls().size();
      const bool was_recording = app->is_recording();
      const int releases = times->releases();
      xdotool(std::string("keydown Alt_R sleep ") + hold + " keyup Alt_R");
      ASSERT_TRUE(eventually([&] { return times->releases() == releases + 1; })) << hold << " s tap " << tap;
      const std::uint32_t held_ms = times->last_hold_ms();
      if (was_recording || held_ms < 300) {
        short_taps += held_ms < 300;
        const bool one_call = eventually([&] { return app->calls().size() == before + 1; });
        const auto calls = app->calls();
        ASSERT_TRUE(one_call) << hold << " s tap " << tap << " held " << held_ms << " ms, calls since the tap: "
                              << testing::PrintToString(std::vector<std::string>(calls.begin() + before, calls.end()));
        EXPECT_THAT(calls.back(), testing::MatchesRegex(was_recording ? "stop .*" : "start Toggle .*"))
            << hold << " s tap " << tap;
      }
      // Past a toggle's 500 ms too-soon window, which runs by the desktop's
      // clock from the release that started it (already made when its call was seen).
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
  }
  stop_keyboard_monitor(monitor);
  // Most taps stay short even on a loaded machine; all of them were judged.
  EXPECT_GE(short_taps, taps) << "of " << 2 * taps << " taps";
}

TEST(X11HotkeyTaps, EveryShortTapOfTheDefaultHotkeyToggles) {
  const std::string original_display = std::getenv("DISPLAY");
  for (const bool window_manager : {true, false}) {
    SCOPED_TRACE(window_manager ? "openbox" : "no window manager");
    std::optional<orvane::test::XDisplay> bare;
    if (!window_manager) {
      bare.emplace(false);  // sets DISPLAY for everything opened below
      ASSERT_TRUE(bare->ready());
    }
    expect_every_tap_toggles(20, std::chrono::milliseconds(0));
    setenv("DISPLAY", original_display.c_str(), 1);
  }
}

// Press length is the desktop's: a release read 250 ms late (past the
// long-press time) still ends a short tap, not a long press.
TEST(X11HotkeyTaps, ATapWhoseReleaseIsReadLateIsStillShort) {
  expect_every_tap_toggles(6, std::chrono::milliseconds(250));
}

TEST_F(X11Hooks, MiddleButtonDualModeClickTogglesAndNeverReachesTheWindow) {
  TestWindow window;
  focus(window);
  MouseTriggers mouse({&x11_->key_state(), &x11_->synthetic_keyboard(), &x11_->foreground_window(), &thread_timers(),
                       &core::system_clock(), &work_},
                      *triggers_, x11_->mouse_hook_factory());
  ASSERT_TRUE(mouse.apply_mouse_monitor_config(app_, MouseMonitorSettings{true, config::default_mouse_trigger_config()}));
  xdotool("mousemove --window " + std::to_string(window.id()) + " 50 50");
  // The hook thread installs its grab on its own.
  ASSERT_TRUE(eventually([&] { return mouse.snapshot().hook_installed; }));
  xdotool("click 1 click 2");
  ASSERT_TRUE(eventually([&] { return !app_->calls().empty(); }));
  EXPECT_EQ(app_->calls()[0], "start Toggle Hook mouse_toggle");
  // The left clicks reach the window, the middle ones never do.
  ASSERT_TRUE(eventually([&] { return !window.clicked().empty(); }));
  for (unsigned button : window.clicked()) EXPECT_EQ(button, 1u);
  mouse.stop_mouse_monitor_task();
}

}  // namespace
}  // namespace orvane::input::test
