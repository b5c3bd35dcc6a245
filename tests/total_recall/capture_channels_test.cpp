#include "total_recall/observer/capture_channels.h"

#include <gtest/gtest.h>

#include <thread>

namespace orvane::total_recall {
namespace {

TEST(RecentInputBuffer, KeepsTheNewest4096CodesAndDrainsOnce) {
  RecentInputBuffer buffer;
  for (int i = 0; i < 4097; ++i) buffer.push(i == 0 ? 3 : 0);
  const auto codes = buffer.drain();
  ASSERT_EQ(codes.size(), 4096u);
  EXPECT_EQ(codes.front(), 0) << "the oldest code went first";
  EXPECT_TRUE(buffer.drain().empty());
}

TEST(CaptureRequestQueue, KeepsTheNewest512RequestsOldestFirst) {
  CaptureRequestQueue queue;
  for (int i = 0; i < 513; ++i) {
    input::FocusInfo focus;
    focus.app_name = std::to_string(i);
    EXPECT_EQ(queue.push({focus, CaptureTrigger::enter_send}), EnqueueResult::queued);
  }
  const auto requests = queue.drain();
  ASSERT_EQ(requests.size(), 512u);
  EXPECT_EQ(requests.front().focus->app_name, "1");
  EXPECT_EQ(requests.back().focus->app_name, "512");
}

TEST(CaptureRequestQueue, RefusesLegacyTriggersAndNeverWaitsForItsLock) {
  CaptureRequestQueue queue;
  EXPECT_EQ(queue.push({std::nullopt, CaptureTrigger::visual_change}), EnqueueResult::legacy_refused);
  EXPECT_EQ(queue.push({std::nullopt, CaptureTrigger::idle}), EnqueueResult::legacy_refused);
  EXPECT_EQ(queue.push({std::nullopt, CaptureTrigger::voice_input_paste}), EnqueueResult::queued);
  {
    auto held = queue.hold_for_test();
    EnqueueResult pushed{};
    std::size_t drained = 1;
    std::thread other([&] {
      pushed = queue.push({std::nullopt, CaptureTrigger::enter_send});
      drained = queue.drain().size();
    });
    other.join();
    EXPECT_EQ(pushed, EnqueueResult::busy);
    EXPECT_EQ(drained, 0u) << "a busy lock drains nothing and keeps the requests";
  }
  EXPECT_EQ(queue.drain().size(), 1u);
}

}  // namespace
}  // namespace orvane::total_recall
