// The recording commands as the front end reaches them through the dispatcher.
#include <gtest/gtest.h>

#include "app/startup/recording_startup.h"
#include "app_fixture.h"
#include "audio/host/fake_audio_host.h"
#include "core/config_dir.h"
#include "log/log.h"
#include "recording/gateway/start_gateway.h"
#include "state/app_state.h"
#include "support/speech_section.h"
#include "support/temp_dir.h"

namespace orvane::app::ipc {
namespace {

using nlohmann::json;

// The state and recording_state members are references into states and must be declared after it.
// The constructor body hands the shared states to the application but does not start the recording
// system; a test does that itself when it needs it.
struct RecordingDispatch : ::testing::Test {
  RecordingDispatch() { manage_shared_states(app.states, states); }

  // Returns the whole result and checks nothing, so a test can look at either the value or the
  // error of a command.
  Result<json> call(std::string command, json args = json::object()) {
    return app.invoke(std::move(command), std::move(args));
  }

  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
  SharedStates states = shared_states_over(state::new_app_state());
  std::shared_ptr<state::AppState>& state = states.app;
  std::shared_ptr<recording::RecordingState>& recording_state = states.recording;
  test::FakeApp app;
};

TEST_F(RecordingDispatch, QueriesStartsAndTheRuleTester) {
  EXPECT_EQ(call("get_recording_status").value(), "idle");
  EXPECT_EQ(call("get_current_recording_mode").value(), "None");
  // Rules run in order, each on the text the one before it left: "a" becomes "b" by the first and
  // "c" by the second.
  EXPECT_EQ(call("test_text_normalization", {{"testText", "a"}, {"rulesText", "a => b\nb => c"}}).value(), "c");
  // U+3000 is the ideographic space: text made only of it counts as empty and is refused.
  EXPECT_EQ(call("test_text_normalization", {{"testText", "\u3000"}, {"rulesText", ""}}).error(), "测试文本不能为空");
  // Has to come before start_recording_system below, for the error appears only while the
  // recording system is not yet managed. The queries above answer without it.
  EXPECT_EQ(call("stop_recording").error(),
            "state not managed for field `state` on command `stop_recording`. You must call `.manage()` before using "
            "this command");

  // Without an audio layer there is no input device: the gateway refuses the
  // front end's start as it refuses a hotkey's, and the command still answers null.
  start_recording_system(app.handle, states);
  EXPECT_EQ(call("start_recording").value(), json(nullptr));
  EXPECT_FALSE(recording_state->recording());
  // With no recording under way, toggling, stopping and cancelling also answer null and not an
  // error.
  EXPECT_EQ(call("toggle_recording").value(), json(nullptr));
  EXPECT_EQ(call("stop_recording").value(), json(nullptr));
  EXPECT_EQ(call("cancel_recording").value(), json(nullptr));
  // Nothing was recorded, so the cancel above left no task to bring back.
  EXPECT_EQ(call("undo_cancel_task").error(), "撤回已失效");
}

// A long press of the assistant hotkey through the real gateway and the
// application's answers: an enabled input-assistant provider lets it start,
// and only a configuration without one gets the "llm-not-configured" card.
TEST_F(RecordingDispatch, AnAssistantStartAsksTheConfigurationForItsModel) {
  // The starts field is used twice: as the expected outcome and, negated, as whether the refusal
  // about the missing model must be logged.
  struct Case {
    const char* name;
    std::optional<std::string> assistant_provider;
    bool provider_on;
    bool starts;
  };
  // The second and third rows fail for different reasons: one names a provider that is off, the
  // other has a usable provider that nobody chose for the assistant.
  const Case cases[] = {
      {"enabled provider", "deepseek", true, true},
      {"provider switched off", "deepseek", false, false},
      {"no provider chosen", std::nullopt, true, false},
  };
  start_recording_system(app.handle, states);
  // Filled in by start_recording_system, so it can be read only after that call. The gateway below
  // takes its ui, neighbours and pipeline from here.
  RecordingSystem& system = *app.handle.states.recording.get();
  auto host = std::make_shared<audio::FakeAudioHost>();
  host->add_input(audio::FakeInput{audio::fake_endpoint("mic", "Desk Mic", audio::InterfaceKind::BuiltIn),
                                   audio::InputConfig{1, 48000, audio::SampleFormat::I16}});
  // A default microphone lets a start get past the device check that refuses it in the test above,
  // leaving the model configuration to decide.
  host->set_default_input("mic");
  // Assembled by hand so that it captures from the fake host while sharing the application's
  // state, events and runtime.
  recording::RecordingApp gateway{state,
                                  recording_state,
                                  app.handle.events,
                                  app.handle.runtime,
                                  audio::CaptureContext{host, std::make_shared<audio::DeviceCache>(), nullptr,
                                                        &core::system_clock(), {}},
                                  std::make_shared<audio::AudioThreadSlot>(),
                                  nullptr,
                                  *system.ui,
                                  *system.neighbours,
                                  *system.pipeline};
  for (const Case& c : cases) {
    state->config->with([&](config::AppConfig& config) {
      // Speech settings are the same and complete in every case, so a refusal cannot come from
      // them. The deepseek key is also always set; only the enabled flag and the chosen provider
      // vary.
      test::patch_speech_section(config, {{"provider", "soniox"}, {"soniox", {{"api_key", "sk-soniox"}}}});
      auto& slot = config.ai.emplace().providers.emplace().deepseek.emplace();
      slot.enabled = c.provider_on;
      slot.api_key = "sk-deepseek";
      config.ai->input_assistant.emplace().provider = c.assistant_provider;
    });
    // The source marks the start as an assistant one, which is what makes the gateway ask for a
    // model; the mode passed below is plain press_hold.
    recording_state->set_last_trigger_source("keyboard_presshold_assistant");
    // This call and the next clear the start request and the recording claim, so a case that
    // started does not influence the one after it.
    recording_state->forget_start_request();
    recording_state->release_recording();
    // Created anew in each round, so a case sees only its own log lines.
    log::Capture logs;
    const auto decision =
        recording::admit_recording_start(gateway, input::RecordingMode::press_hold, recording::RecordingRequestSource::Hook);
    EXPECT_EQ(decision == recording::StartDecision::started, c.starts) << c.name;
    EXPECT_EQ(recording_state->recording(), c.starts) << c.name;
    // Runs the work the decision queued before the log is read.
    app.runtime.run_until_idle();
    bool refused_as_unconfigured = false;
    for (const auto& line : logs.messages())
      refused_as_unconfigured |= line.find("Assistant mode but no LLM configured") != std::string::npos;
    // Checks the reason and not just the outcome: a start refused for anything else would pass the
    // two checks above but fail here.
    EXPECT_EQ(refused_as_unconfigured, !c.starts) << c.name;
    // Ends the session the first case opens before the next case begins.
    recording_state->drop_session();
  }
}

}  // namespace
}  // namespace orvane::app::ipc
