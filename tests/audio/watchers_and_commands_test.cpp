// The topology watcher, the device monitor and the device and level-meter commands on the fake host.
#include <gtest/gtest.h>

#include "audio/commands/device_commands.h"
#include "audio/watch/device_monitor.h"
#include "audio/watch/topology_watcher.h"
#include "capture_fixture.h"
#include "core/runtime/runtime.h"

namespace orvane::audio {
namespace {

using test::eventually;

// Joins a capture thread and a topology watcher through a shared slot, on a fake host whose
// devices the tests add and remove. A test binds the thread, alters the host or the application,
// and calls check_once by hand for a single look. Rebinding happens on the audio thread, so its
// effects are awaited with eventually, while checks that nothing was saved follow the look
// directly.
struct WatcherFixture : test::CaptureFixture {
  void bind(std::optional<std::string> selection) {
    slot->put(spawn(std::move(selection)));
    // A failed ASSERT here returns from bind only; the test that called it runs on.
    ASSERT_TRUE(thread().stop_streaming());  // the thread has bound its device
  }
  // Valid only while the slot holds a thread, so bind must come first.
  AudioThread& thread() { return **slot->get(); }

  std::shared_ptr<AudioThreadSlot> slot = std::make_shared<AudioThreadSlot>();
  // Declared after the slot because members are initialised in declaration order and the watcher
  // takes the slot.
  TopologyWatcher watcher{host, app, slot};
};

TEST_F(WatcherFixture, AutomaticModeRebindsWhenTheDeviceSetChanges) {
  bind(std::nullopt);
  const auto bound = thread().binding()->bound_topology_hash.load();
  ASSERT_NE(bound, 0u);
  watcher.check_once();
  EXPECT_EQ(host->builds("usb"), 1) << "nothing changed";

  host->add_input(test::fake_input("usb2", "USB Mic 2", InterfaceKind::Usb));
  watcher.check_once();
  ASSERT_TRUE(eventually([&] { return host->builds("usb2") == 1; })) << "the new USB microphone is chosen";
  // Build count, hash and rebind flag are set on another thread and may become visible at
  // different moments, so each has its own wait.
  EXPECT_TRUE(eventually([&] { return thread().binding()->bound_topology_hash.load() != bound; }));
  EXPECT_TRUE(eventually([&] { return !thread().needs_rebind(); }));
}

TEST_F(WatcherFixture, FollowSystemModeRebindsWhenTheDefaultChanges) {
  // In this mode the thread binds the system default, which is hda here, where automatic choice
  // takes usb.
  bind("follow_system");
  ASSERT_EQ(host->builds("hda"), 1);
  host->set_default_input(std::nullopt);
  watcher.check_once();
  EXPECT_FALSE(thread().needs_rebind()) << "a default that is briefly missing changes nothing";
  host->set_default_input("usb");
  watcher.check_once();
  EXPECT_TRUE(eventually([&] { return host->builds("usb") == 1; }));
}

TEST_F(WatcherFixture, AVanishedFixedMicrophoneRevertsToAutomatic) {
  // The stored setting and the thread's selection must name the same device for the revert further
  // down; the next test shows what happens when they differ.
  app->set_audio_device("USB Mic");
  bind("USB Mic");
  watcher.check_once();
  EXPECT_TRUE(app->saves().empty()) << "the fixed device is present";

  host->remove_input("usb");
  ASSERT_TRUE(thread().needs_rebind()) << "the stream reported the loss";
  watcher.check_once();
  EXPECT_TRUE(app->saves().empty()) << "the watcher leaves a stale binding to the next start";

  // Clearing the flag by hand gets the watcher past its check for a stale binding, so that the
  // later looks reach the rules about recording and about an unchanged device set.
  thread().binding()->needs_rebind = false;  // as with a layer that stays silent about idle streams
  app->recording = true;
  watcher.check_once();
  EXPECT_TRUE(app->saves().empty()) << "nothing happens during a recording";
  app->recording = false;
  watcher.check_once();
  EXPECT_TRUE(app->saves().empty()) << "the device set has not changed since the last look";

  // This device has nothing to do with the fixed one. It only makes the device set differ from the
  // last look, which leads the watcher to notice that "USB Mic" is missing.
  host->add_input(test::fake_input("usb3", "Headset", InterfaceKind::Usb));
  watcher.check_once();
  EXPECT_EQ(app->saves(), (std::vector<std::pair<std::string, std::optional<std::string>>>{
                              {"audio.topology_auto_revert", "system"}}));
  // The payload is JSON, so the quotation marks belong to the expected text.
  EXPECT_EQ(app->events_named("audio-device-auto-reverted").at(0).payload, "\"USB Mic\"");
  EXPECT_TRUE(eventually([&] { return !thread().device_selection().has_value(); }));
}

TEST_F(WatcherFixture, AChangedSettingOrAMissingApplicationChangesNothing) {
  app->set_audio_device("Headset");  // the user chose again since the thread was bound
  // The thread is bound to "USB Mic" while the setting already says "Headset". Reverting on the
  // loss of the old device would overwrite the newer choice.
  bind("USB Mic");
  host->remove_input("usb");
  host->add_input(test::fake_input("usb4", "Headset", InterfaceKind::Usb));
  watcher.check_once();
  EXPECT_TRUE(app->saves().empty());

  TopologyWatcher detached(host, nullptr, slot);
  app->set_audio_device("Gone");
  detached.check_once();
  EXPECT_TRUE(app->saves().empty());
}

struct CommandFixture : test::CaptureFixture {
  AudioThread& thread() { return **services.audio_thread->get(); }
  AudioServices services{context, std::make_shared<AudioThreadSlot>()};
};

TEST_F(CommandFixture, SetAudioDeviceStoresTheSelection) {
  struct Case {
    std::string device_id;
    std::optional<std::string> stored;
  };
  // Both "system" and the empty string are stored as no selection, which means automatic choice;
  // the other ids are stored as they are.
  for (const auto& c : std::vector<Case>{{"system", std::nullopt}, {"", std::nullopt},
                                        {"follow_system", "follow_system"}, {"USB Mic", "USB Mic"}}) {
    ASSERT_TRUE(set_audio_device(services, c.device_id));
    EXPECT_EQ(app->audio_device(), c.stored) << c.device_id;
    EXPECT_EQ(app->saves().back().first, "audio.device_select");
  }
  EXPECT_FALSE(services.audio_thread->has_value()) << "no thread is started here";

  app->save_error = "Configuration file is invalid";
  EXPECT_EQ(set_audio_device(services, "Internal Mic").error(), "Configuration file is invalid");
}

TEST_F(CommandFixture, SetAudioDeviceSwitchesALiveThreadAndClearsADeadOne) {
  ASSERT_TRUE(start_volume_monitoring(services, "system"));
  ASSERT_TRUE(set_audio_device(services, "Internal Mic"));
  ASSERT_TRUE(eventually([&] { return host->playing_streams("hda") == 1; }));

  host->fail_build("usb", "busy");
  // The build failure makes this thread end by itself, yet it stays in the slot. Setting a device
  // then clears the slot instead of sending the switch to a thread that cannot answer.
  services.audio_thread->put(spawn("USB Mic"));
  ASSERT_TRUE(eventually([&] { return thread().is_finished(); }));
  ASSERT_TRUE(set_audio_device(services, "system"));
  EXPECT_FALSE(services.audio_thread->has_value());
}

TEST_F(CommandFixture, VolumeMonitoringCreatesTheThreadAndFollowsTheSavedChoice) {
  app->set_audio_device("Internal Mic");
  // The argument asks for the default, but the saved choice wins.
  ASSERT_TRUE(start_volume_monitoring(services, "default"));
  EXPECT_EQ(thread().device_selection(), "Internal Mic");
  EXPECT_TRUE(eventually([&] { return host->playing_streams("hda") == 1; }));

  app->recording = true;
  ASSERT_TRUE(start_volume_monitoring(services, "system"));
  ASSERT_TRUE(thread().stop_streaming());
  EXPECT_EQ(thread().device_selection(), "Internal Mic") << "a recording keeps its device";
  app->recording = false;

  ASSERT_TRUE(stop_volume_monitoring(services));
  ASSERT_TRUE(thread().stop_streaming());
  EXPECT_EQ(host->playing_streams("hda"), 0);

  services.audio_thread->clear();
  ASSERT_TRUE(stop_volume_monitoring(services)) << "no thread: still a success";
  // A host without inputs makes thread creation fail. The slot must stay empty then, so that a
  // later start can try again.
  context.host = std::make_shared<FakeAudioHost>();
  services.capture = context;
  EXPECT_EQ(start_volume_monitoring(services, "system").error(), "Failed to create AudioThread: No input device available");
  EXPECT_FALSE(services.audio_thread->has_value());
}

TEST_F(CommandFixture, ListAudioDevicesReportsEnumerationFailures) {
  auto listed = list_audio_devices(services);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 4u);
  host->fail_enumeration("Connection refused");
  EXPECT_EQ(list_audio_devices(services).error(), "Failed to list devices: Connection refused");
}

TEST_F(CommandFixture, DeviceMonitorEmitsOnChangesUntilStopped) {
  // With no workers and virtual time, tasks run only inside run_until_idle and advance. The event
  // counts can therefore be read directly, without waiting.
  core::runtime::Runtime runtime({.worker_threads = 0, .virtual_time = true});
  auto monitor = std::make_shared<DeviceMonitor>();
  auto cache = context.cache;
  start_audio_device_monitor(runtime, monitor, host, cache, app);
  start_audio_device_monitor(runtime, monitor, host, cache, app);  // already running: skipped
  runtime.run_until_idle();
  EXPECT_EQ(app->events_named("audio-devices-changed").size(), 1u) << "the first tick sends the list once";
  runtime.advance(std::chrono::seconds(4));
  EXPECT_EQ(app->events_named("audio-devices-changed").size(), 1u) << "an unchanged list is not sent again";

  host->add_input(test::fake_input("usb5", "Webcam Mic", InterfaceKind::Usb));
  runtime.advance(std::chrono::seconds(2));
  ASSERT_EQ(app->events_named("audio-devices-changed").size(), 2u);
  EXPECT_NE(app->events_named("audio-devices-changed")[1].payload.find("Webcam Mic"), std::string::npos);

  stop_device_monitoring(*monitor);
  // A restart sends the list again on its first tick, even though no device changed, which brings
  // the count to three.
  start_audio_device_monitor(runtime, monitor, host, cache, app);  // restarted within one period
  runtime.run_until_idle();
  EXPECT_EQ(app->events_named("audio-devices-changed").size(), 3u);
  host->remove_input("usb5");
  // The stopped task may still be asleep when the new one starts. If it woke and carried on, this
  // removal would be reported twice and the count would be five.
  runtime.advance(std::chrono::seconds(2));
  EXPECT_EQ(app->events_named("audio-devices-changed").size(), 4u) << "one task runs, not two";
  stop_device_monitoring(*monitor);
  // This lets the stopped task run out before the next device appears, which must then go
  // unreported.
  runtime.advance(std::chrono::seconds(2));
  host->add_input(test::fake_input("usb6", "Another", InterfaceKind::Usb));
  runtime.advance(std::chrono::seconds(4));
  EXPECT_EQ(app->events_named("audio-devices-changed").size(), 4u);
}

}  // namespace
}  // namespace orvane::audio
