#include "total_recall/observer/trigger_sources.h"

#include <gtest/gtest.h>

#include "observer_fixture.h"

namespace orvane::total_recall {
namespace {

using namespace testing;
using enum CaptureTrigger;

struct TriggerSourcesTest : ::testing::Test {
  test::TempDir home;
  core::runtime::Runtime runtime{{.worker_threads = 0, .virtual_time = true}};
  std::shared_ptr<CaptureRequestQueue> queue = std::make_shared<CaptureRequestQueue>();
  std::shared_ptr<ScriptedHost> host = std::make_shared<ScriptedHost>();
  TriggerSources sources{runtime, queue, host, [dir = home.path()]() -> Result<std::filesystem::path> { return dir; },
                         runtime.clock()};

  void pass(std::chrono::milliseconds time) {
    runtime.run_until_idle();
    runtime.advance(time);
    runtime.run_until_idle();
  }
};

TEST_F(TriggerSourcesTest, EnterQueuesTheWindowInFrontAtThePress700MsLater) {
  host->foreground = window_of("WeChat", 1, "Alice");
  spawn_send_detection(sources);
  pass(100ms);
  host->foreground = window_of("WeChat", 2, "Bob");
  spawn_send_detection(sources);
  runtime.run_until_idle();  // the detection has read its window
  host->foreground = window_of("gedit", 3, "notes");
  pass(599ms);
  EXPECT_TRUE(queue->drain().empty());
  pass(1ms);
  auto first = queue->drain();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].trigger, enter_send);
  EXPECT_EQ(first[0].focus->window_title, "Alice");
  pass(100ms);
  EXPECT_EQ(queue->drain()[0].focus->window_title, "Bob") << "each press has its own request";
}

TEST_F(TriggerSourcesTest, EnterWithoutAnyFocusQueuesNothing) {
  host->hotkey_focus.reset();
  spawn_send_detection(sources);
  pass(1s);
  EXPECT_TRUE(queue->drain().empty());
}

TEST_F(TriggerSourcesTest, OnlyThePasteSourcesQueueTheirTriggerFocusOrNot) {
  for (const char* ignored : {"", "Voice_Input_Paste", "enter_send"}) note_capture_trigger_source(sources, {}, ignored);
  note_capture_trigger_source(sources, std::nullopt, "voice_input_paste");
  note_capture_trigger_source(sources, window_of("WeChat", 1, "Alice"), "voice_assistant_paste");
  pass(700ms);
  const auto requests = queue->drain();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].trigger, voice_input_paste);
  EXPECT_FALSE(requests[0].focus);
  EXPECT_EQ(requests[1].trigger, voice_assistant_paste);
}

}  // namespace
}  // namespace orvane::total_recall
