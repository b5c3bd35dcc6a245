// The recording commands as the front end reaches them through the dispatcher.
#include <gtest/gtest.h>

#include "app/startup/recording_startup.h"
#include "app_fixture.h"
#include "core/config_dir.h"
#include "state/app_state.h"
#include "support/temp_dir.h"

namespace orvane::app::ipc {
namespace {

using nlohmann::json;

struct RecordingDispatch : ::testing::Test {
  RecordingDispatch() { app.states.state.manage(state); }

  Result<json> call(std::string command, json args = json::object()) {
    return app.invoke(std::move(command), std::move(args));
  }

  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
  std::shared_ptr<state::AppState> state = state::new_app_state();
  test::FakeApp app;
};

TEST_F(RecordingDispatch, QueriesStartsAndTheRuleTester) {
  EXPECT_EQ(call("get_recording_status").value(), "idle");
  EXPECT_EQ(call("get_current_recording_mode").value(), "None");
  EXPECT_EQ(call("test_text_normalization", {{"testText", "a"}, {"rulesText", "a => b\nb => c"}}).value(), "c");
  EXPECT_EQ(call("test_text_normalization", {{"testText", "\u3000"}, {"rulesText", ""}}).error(), "测试文本不能为空");
  EXPECT_EQ(call("stop_recording").error(),
            "state not managed for field `state` on command `stop_recording`. You must call `.manage()` before using "
            "this command");

  // Without an audio layer there is no input device: the gateway refuses the
  // front end's start as it refuses a hotkey's, and the command still answers null.
  start_recording_system(app.handle, state);
  EXPECT_EQ(call("start_recording").value(), json(nullptr));
  EXPECT_FALSE(state->is_recording->load());
  EXPECT_EQ(call("toggle_recording").value(), json(nullptr));
  EXPECT_EQ(call("stop_recording").value(), json(nullptr));
  EXPECT_EQ(call("cancel_recording").value(), json(nullptr));
  EXPECT_EQ(call("undo_cancel_task").error(), "撤回已失效");
}

}  // namespace
}  // namespace orvane::app::ipc
