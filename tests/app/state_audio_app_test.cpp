// The adapter onto the application's event bus, AppState and configuration store.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/state_audio_app.h"
#include "config/config_writer.h"
#include "config/store/config_file_state.h"
#include "config/store_fixture.h"
#include "core/events.h"
#include "core/runtime/blocking_pool.h"
#include "core/runtime/oneshot.h"
#include "state/app_state.h"
#include "support/fake_event_delivery.h"

namespace orvane::app {
namespace {

// The adapter is declared last because it is built from the members above it: members are
// constructed in declaration order and destroyed in reverse, so it also goes first.
class StateAudioAppTest : public config::test::ConfigStoreTest {
 protected:
  StateAudioAppTest() {
    write_config(config::serialize_app_config_pretty(config::default_app_config()));
    config::mark_config_loaded();
  }

  std::shared_ptr<orvane::test::FakeEventDelivery> delivery = std::make_shared<orvane::test::FakeEventDelivery>();
  core::EventBus bus{delivery};
  std::shared_ptr<state::AppState> state = state::new_app_state();
  std::shared_ptr<config::Flag> is_recording = std::make_shared<config::Flag>(false);
  core::runtime::BlockingPool pool{2, "test-saves", [] {}};
  int stops = 0;
  StateAudioApp app{bus, state, is_recording, pool, [this] { ++stops; }};
};

TEST_F(StateAudioAppTest, EventsKeepTheirKeyOrderAndStateIsRead) {
  // The payload is compared as text below, so key order and number format both count.
  ASSERT_TRUE(app.emit("real-time-volume", nlohmann::ordered_json{{"device_id", "mic"}, {"rms_level", 0.5}, {"timestamp", 1}}));
  ASSERT_TRUE(app.emit("audio-device-disconnected", nullptr));
  const auto delivered = delivery->delivered_to("main");
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0].payload_json, R"({"device_id":"mic","rms_level":0.5,"timestamp":1})");
  EXPECT_EQ(delivered[1].payload_json, "null");
  // A name with a space and an exclamation mark is answered with an error.
  EXPECT_EQ(app.emit("bad name!", nullptr).has_value(), false);

  is_recording->store(true);
  EXPECT_TRUE(app.is_recording());
  app.request_stop_recording();
  EXPECT_EQ(stops, 1);
}

TEST_F(StateAudioAppTest, SavesGoThroughTheConfigurationStore) {
  ASSERT_TRUE(app.save_selected_audio_device("audio.device_select", "USB Mic"));
  EXPECT_EQ(app.audio_device(), "USB Mic");
  // The caller names the device it believes is selected. With "USB Mic" saved, "Other Mic" is
  // refused and the choice stays; the matching name in the next call switches it to "system".
  EXPECT_EQ(app.revert_fixed_device_to_auto("audio.topology_auto_revert", "Other Mic").error(), "audio_device_changed");
  ASSERT_TRUE(app.revert_fixed_device_to_auto("audio.topology_auto_revert", "USB Mic"));
  EXPECT_EQ(app.audio_device(), "system");
  // Saving nullopt leaves the device unset, which is distinct from "system".
  ASSERT_TRUE(app.save_selected_audio_device("audio.device_select", std::nullopt));
  EXPECT_EQ(app.audio_device(), std::nullopt);

  auto [done, outcome] = core::runtime::oneshot<Result<void>>();
  // The shared_ptr keeps the callback lambda copyable and lets its const call operator move the
  // sender out.
  auto done_slot = std::make_shared<core::runtime::OneshotSender<Result<void>>>(std::move(done));
  app.post_audio_device_auto_revert("audio.device_auto_revert",
                                    [done_slot](Result<void> saved) { (void)std::move(*done_slot).send(saved); });
  // Waits for the callback before reading the device; value() unwraps the wait, and the assertion
  // checks the save itself. The device was unset before, so "system" can only come from this post.
  ASSERT_TRUE(outcome.recv_timeout(std::chrono::seconds(5)).value());
  EXPECT_EQ(app.audio_device(), "system");
}

}  // namespace
}  // namespace orvane::app
