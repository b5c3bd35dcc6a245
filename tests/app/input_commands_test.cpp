// The keyboard, hotkey and mouse monitor commands through the dispatcher, on
// an input system over a fake desktop: the monitors follow the commands, the
// configuration save and quit, and a hotkey press reaches the recording gateway.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/ipc/invoke_handler.h"
#include "app/startup/input_startup.h"
#include "app/startup/state_recording_triggers.h"
#include "app_fixture.h"
#include "config/store/config_file_state.h"
#include "core/config_dir.h"
#include "input/fake/fake_desktop_input.h"
#include "state/app_state.h"
#include "support/temp_dir.h"

namespace orvane::app::ipc {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A gateway over the recording state's flags that accepts a start when idle and a stop
// when recording, and lets the test wait for the calls of the hook threads.
class GatewayFake {
 public:
  explicit GatewayFake(std::shared_ptr<recording::RecordingState> state) : state_(std::move(state)) {}

  // The application's triggers with their recording requests answered here.
  std::shared_ptr<StateRecordingTriggers> triggers(const SharedStates& states, core::EventBus& events) {
    class Triggers final : public StateRecordingTriggers {
     public:
      Triggers(GatewayFake& fake, const SharedStates& states, core::EventBus& events)
          : StateRecordingTriggers(states, events, std::nullopt), fake_(fake) {}
      bool request_start_recording(input::RecordingMode mode, input::RecordingRequestSource) override {
        return fake_.start(mode);
      }
      bool request_stop_recording(input::RecordingRequestSource) override { return fake_.stop(); }

     private:
      GatewayFake& fake_;
    };
    return std::make_shared<Triggers>(*this, states, events);
  }

  // Waits (at most 30 s, a guard against a hang) until `count` requests were accepted.
  bool wait_accepted(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return accepted_.size() >= count; });
  }
  std::vector<std::string> accepted() {
    std::lock_guard lock(mutex_);
    return accepted_;
  }

 private:
  bool start(input::RecordingMode mode) {
    std::lock_guard lock(mutex_);
    if (state_->try_begin_recording()) return false;
    state_->set_recording_mode(mode);
    accepted_.push_back(fmt::format("start {}", input::recording_mode_name(mode)));
    changed_.notify_all();
    return true;
  }
  bool stop() {
    std::lock_guard lock(mutex_);
    if (!state_->try_end_recording()) return false;
    state_->finish_processing();
    state_->set_recording_mode(input::RecordingMode::none);
    accepted_.push_back("stop");
    changed_.notify_all();
    return true;
  }

  std::shared_ptr<recording::RecordingState> state_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> accepted_;
};

class InputCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    config::reset_config_file_state();
    manage_shared_states(app.states, states);
    auto desktop = std::make_unique<input::fake::FakeDesktopInput>();
    scripted = desktop->desktop;
    keyboard_hooks = desktop->keyboard;
    mouse_hooks = desktop->mouse;
    auto recording = gateway.triggers(states, app.events);
    input = std::make_shared<InputSystem>(std::move(desktop), std::move(recording), app.runtime.blocking_pool());
    app.states.input.manage(input);
    auto loaded = call("get_config");
    ASSERT_TRUE(loaded) << loaded.error();  // writes the first config.json, which the saves below replace
  }

  // Dispatches the call and drives the runtime until it is answered; `wait`
  // moves virtual time past the monitor restart's pause.
  Result<json> call(std::string command, json args = json::object(), std::chrono::milliseconds wait = 0ms) {
    platform::CommandRequest request{.window_label = "main", .command = std::move(command), .args = std::move(args),
                                     .raw_body = {}, .headers = {}};
    auto task = app.runtime.spawn(handler.dispatch(std::move(request), {}));
    app.runtime.run_until_idle();
    if (wait > 0ms) {
      app.runtime.advance(wait);
      app.runtime.run_until_idle();
    }
    auto answer = std::move(task).join();
    return answer ? platform::answer_value(*answer) : fail("no answer");
  }

  // Capture-mode start and stop try the trigger state's lock once and fail
  // with "Failed to lock HOOK_STATE" while the poll thread holds it at that
  // instant; the test asks again until the poll thread has let go.
  Result<json> call_capture_mode(const std::string& command) {
    for (;;) {
      auto answer = call(command);
      if (answer || answer.error().find("Failed to lock HOOK_STATE") == std::string::npos) return answer;
    }
  }

  bool keyboard_monitor_running() {
    auto held = input->triggers().keyboard_monitor->get();
    return held && *held && (*held)->running();
  }

  // Keys through the fake hook, the key state following them. The hook
  // passes an event untouched when the poll thread holds the trigger state
  // at that instant; like a person's, the keys stay in their state for a
  // few poll iterations (10 reads of the key state), so that the poll
  // thread then sees what the hook missed.
  void keys(std::initializer_list<std::uint32_t> vks, input::KeyAction action) {
    for (std::uint32_t vk : vks) {
      scripted->set_down(vk, action == input::KeyAction::down);
      keyboard_hooks->deliver({vk, action});
    }
    ASSERT_TRUE(scripted->wait_key_state_reads(10));
  }

  test::TempDir base;
  core::ScopedConfigBaseOverride config_base{base.path()};
  test::FakeApp app;
  InvokeHandler handler{app.handle};
  SharedStates states = shared_states_over(state::new_app_state());
  std::shared_ptr<state::AppState>& state = states.app;
  std::shared_ptr<recording::RecordingState>& recording_state = states.recording;
  GatewayFake gateway{recording_state};
  std::shared_ptr<input::fake::ScriptedDesktop> scripted;
  std::shared_ptr<input::fake::FakeHookControl<input::KeyEvent>> keyboard_hooks;
  std::shared_ptr<input::fake::FakeHookControl<input::MouseEvent>> mouse_hooks;
  std::shared_ptr<InputSystem> input;
};

TEST_F(InputCommands, KeyboardMonitorFollowsTheCommandsAndQuit) {
  ASSERT_EQ(call("init_keyboard_monitor"), json(nullptr));
  EXPECT_TRUE(keyboard_monitor_running());
  ASSERT_EQ(call("init_keyboard_monitor"), json(nullptr));
  EXPECT_EQ(keyboard_hooks->installs(), 1);  // a running monitor is left alone

  // A pause ends capture mode with the monitor; a resume starts the held monitor again.
  ASSERT_EQ(call_capture_mode("start_hotkey_recording"), json(nullptr));
  EXPECT_TRUE(input->triggers().keyboard.snapshot().capture_mode);
  ASSERT_EQ(call("pause_global_hotkeys"), json(nullptr));
  EXPECT_FALSE(input->triggers().keyboard.snapshot().capture_mode);
  EXPECT_EQ(keyboard_hooks->live_hooks(), 0);
  ASSERT_EQ(call("resume_global_hotkeys"), json(nullptr));
  EXPECT_TRUE(keyboard_monitor_running());
  const auto resumed = input->triggers().keyboard_monitor->get();

  ASSERT_EQ(call("restart_keyboard_monitor", json::object(), 100ms), json(nullptr));
  EXPECT_NE(input->triggers().keyboard_monitor->get(), resumed);  // always a new monitor
  EXPECT_EQ(keyboard_hooks->installs(), 3);
  EXPECT_EQ(keyboard_hooks->live_hooks(), 1);
  ASSERT_EQ(call_capture_mode("stop_hotkey_recording"), json(nullptr));

  ASSERT_EQ(call("quit_app"), json(nullptr));
  EXPECT_FALSE(keyboard_monitor_running());
  EXPECT_EQ(keyboard_hooks->live_hooks(), 0);
  EXPECT_EQ(app.exit_code, 0);
}

TEST_F(InputCommands, MouseTriggerSwitchIsSavedAndTheMonitorFollowsIt) {
  // The buttons sent are decoded, not stored: the switch stores the middle-button setting.
  const json right = {{"recording_button", "right"}, {"freemode_button", "right"}};
  ASSERT_EQ(call("update_mouse_config", {{"enabled", true}, {"config", right}}), json(nullptr));
  const config::AppConfig saved = state::current_app_config(*state);
  EXPECT_EQ(saved.enable_mouse_trigger, true);
  EXPECT_EQ(saved.mouse_trigger, config::default_mouse_trigger_config());
  EXPECT_TRUE(mouse_hooks->wait_installed(1));
  EXPECT_TRUE(input->triggers().mouse.mouse_monitor_running().load());

  for (const json& undecodable : {json(nullptr), json(3)}) {
    auto refused = call("update_mouse_config", {{"enabled", false}, {"config", undecodable}});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("invalid args `config` for command `update_mouse_config`: "))
        << refused.error();
  }
  EXPECT_EQ(state::current_app_config(*state).enable_mouse_trigger, true);

  ASSERT_EQ(call("stop_mouse_monitor"), json(nullptr));
  EXPECT_EQ(mouse_hooks->live_hooks(), 0);
  EXPECT_FALSE(input->triggers().mouse.mouse_monitor_running().load());
  ASSERT_EQ(call("init_mouse_monitor"), json(nullptr));
  EXPECT_TRUE(mouse_hooks->wait_installed(1));

  ASSERT_EQ(call("update_mouse_config", {{"enabled", false}, {"config", json::object()}}), json(nullptr));
  EXPECT_EQ(mouse_hooks->live_hooks(), 0);
  EXPECT_FALSE(input->triggers().mouse.mouse_monitor_running().load());
  EXPECT_FALSE(state::current_app_config(*state).mouse_trigger);
}

TEST_F(InputCommands, ConfigurationSaveRestartsOnlyTheMonitorsWhoseSettingsChanged) {
  ASSERT_EQ(call("init_keyboard_monitor"), json(nullptr));
  json edited = *call("get_config");

  edited["esc_cancel_enabled"] = false;
  ASSERT_EQ(call("save_config", {{"config", edited}}, 100ms), json(nullptr));
  EXPECT_EQ(keyboard_hooks->installs(), 1);
  EXPECT_EQ(mouse_hooks->installs(), 0);

  edited["short_press_action"] = "VoiceAssistant";
  edited["enable_mouse_trigger"] = true;
  ASSERT_EQ(call("save_config", {{"config", edited}}, 100ms), json(nullptr));
  EXPECT_EQ(keyboard_hooks->installs(), 2);
  EXPECT_EQ(keyboard_hooks->live_hooks(), 1);
  EXPECT_TRUE(mouse_hooks->wait_installed(1));
  EXPECT_TRUE(input->triggers().mouse.mouse_monitor_running().load());
  EXPECT_EQ(input->triggers().keyboard.snapshot().short_press_action, config::HotkeyPressAction::VoiceAssistant);

  edited["enable_mouse_trigger"] = false;
  ASSERT_EQ(call("save_config", {{"config", edited}}, 100ms), json(nullptr));
  EXPECT_EQ(mouse_hooks->live_hooks(), 0);
  EXPECT_FALSE(input->triggers().mouse.mouse_monitor_running().load());
  EXPECT_EQ(keyboard_hooks->installs(), 2);
}

TEST_F(InputCommands, HotkeyPressesStartAndStopARecordingThroughTheGateway) {
  state->config->with([](config::AppConfig& config) {
    config.hotkeys.unified_hotkey_mode = config::HotkeyPressMode::ShortPressRecord;
    config.hotkeys.unified_hotkey = config::HotkeyCombo{{input::HotkeyKey::LAlt, input::HotkeyKey::Space}, true};
  });
  ASSERT_EQ(call("init_keyboard_monitor"), json(nullptr));
  constexpr std::uint32_t kLAlt = 0xA4, kSpace = 0x20;
  auto press_hotkey = [&] {
    keys({kLAlt, kSpace}, input::KeyAction::down);
    keys({kSpace, kLAlt}, input::KeyAction::up);
  };
  press_hotkey();
  ASSERT_TRUE(gateway.wait_accepted(1));
  EXPECT_EQ(gateway.accepted()[0], "start Toggle");
  EXPECT_EQ(recording_state->last_trigger_source(), "keyboard_toggle");

  scripted->advance_to(600ms);  // past the too-soon window of a toggle stop
  press_hotkey();
  ASSERT_TRUE(gateway.wait_accepted(2));
  EXPECT_EQ(gateway.accepted()[1], "stop");
  EXPECT_FALSE(recording_state->recording());
}

TEST(InputCommandsBeforeSetUp, AnswerThatTheStateIsNotManaged) {
  test::FakeApp app;
  InvokeHandler handler{app.handle};
  for (const char* command : {"init_keyboard_monitor", "start_hotkey_recording", "stop_mouse_monitor"}) {
    platform::CommandRequest request{.window_label = "main", .command = command, .args = json::object(),
                                     .raw_body = {}, .headers = {}};
    auto task = app.runtime.spawn(handler.dispatch(std::move(request), {}));
    app.runtime.run_until_idle();
    auto answer = std::move(task).join();
    ASSERT_TRUE(answer && !*answer) << command;
    EXPECT_EQ(answer->error(), fmt::format("state not managed for field `state` on command `{}`. You must call "
                                           "`.manage()` before using this command",
                                           command));
  }
}

}  // namespace
}  // namespace orvane::app::ipc
