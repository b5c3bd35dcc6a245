// Cancelling the voice assistant's run: every request sets the shared flag,
// logs and tells the front end, also twice in a row and with no run going.
#include <gtest/gtest.h>

#include <atomic>

#include "app/startup/recording_startup.h"
#include "app_fixture.h"
#include "core/runtime/awaitable_flag.h"
#include "log/log.h"
#include "state/app_state.h"

namespace orvane::app {
namespace {

TEST(AgentCancel, TwoRequestsLogAndEmitTwiceAndTheFlagStaysSet) {
  test::FakeApp app;
  const SharedStates states = shared_states_over(state::new_app_state());
  manage_shared_states(app.states, states);
  start_recording_system(app.handle, states);
  std::atomic<int> emitted{0};
  app.events.listen("agent-cancel-requested", [&](std::string_view payload) {
    EXPECT_EQ(payload, "null");
    ++emitted;
  });
  log::Capture capture;
  auto& neighbours = *app.handle.states.recording.get()->neighbours;
  neighbours.request_agent_cancel("cancel_agent");
  neighbours.request_agent_cancel("esc_recording_cancel");
  EXPECT_TRUE(states.dictation->agent_cancel_flag->load());
  EXPECT_EQ(emitted.load(), 2);
  int logged = 0;
  for (const auto& line : capture.messages()) logged += line.starts_with("[Agent] Cancel requested by user (") ? 1 : 0;
  EXPECT_EQ(logged, 2);
}

}  // namespace
}  // namespace orvane::app
