// The capture thread on the fake host: recording, streaming, failures, device switches and stream errors.
#include <gtest/gtest.h>

#include "audio/capture/input_stream.h"
#include "capture_fixture.h"

namespace orvane::audio {
namespace {

using test::CaptureFixture;
using test::eventually;

// The capture thread is a real thread, so this is real time: an upper bound for a wait, not an
// expected duration.
constexpr auto kWait = std::chrono::seconds(2);

// Every buffer is a separate call, as a device would deliver them. Only F32 data goes through
// here, which suits the USB microphone of the fixture.
void feed(FakeAudioHost& host, const std::string& id, const std::vector<float>& buffer, int times) {
  for (int i = 0; i < times; ++i) host.feed_samples(id, SampleFormat::F32, buffer);
}

TEST_F(CaptureFixture, BatchRecordingOfA44kStereoSourceIs48kMono) {
  auto thread = spawn();
  EXPECT_FALSE(thread->audio_receiver()) << "no receiver before the first start";
  ASSERT_TRUE(thread->start_recording());
  // Fetched after the start because each start makes a new channel.
  auto receiver = thread->audio_receiver();
  ASSERT_TRUE(receiver);
  EXPECT_EQ(host->playing_streams("usb"), 1) << "automatic choice takes the USB microphone";
  feed(*host, "usb", stereo_buffer(0.5f), 10);
  ASSERT_TRUE(thread->stop_recording());
  auto recording = receiver->recv_timeout(kWait);
  ASSERT_TRUE(recording);
  // 441 frames at 44.1 kHz last 10 ms, which is 480 samples at 48 kHz; ten buffers give 4,800.
  EXPECT_EQ(recording->size(), 4800u) << "each 441-frame buffer gives 480 samples";
  EXPECT_EQ(recording->front(), 26213) << "the level check scales 16383 to the target peak";
  // Polled, because the recording can arrive before the thread has paused the stream.
  EXPECT_TRUE(eventually([&] { return host->playing_streams("usb") == 0; }));
  EXPECT_FALSE(thread->is_bluetooth());
  // An automatic binding remembers the device topology it was made under; a fixed one stores 0.
  EXPECT_NE(thread->binding()->bound_topology_hash.load(), 0u);
}

TEST_F(CaptureFixture, StreamingCutsChunksOf4800AndSendsTheRemainderAtTheEnd) {
  auto thread = spawn();
  ASSERT_TRUE(thread->start_streaming());
  auto receiver = thread->audio_receiver();
  // 21 × 480 = 10,080, which is two chunks of 4,800 and a remainder of 480.
  feed(*host, "usb", stereo_buffer(0.25f), 21);  // 10,080 samples
  std::vector<std::size_t> sizes;
  for (int i = 0; i < 2; ++i) sizes.push_back(receiver->recv_timeout(kWait).value().size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{4800, 4800}));
  ASSERT_TRUE(thread->stop_streaming());
  auto last = receiver->recv_timeout(kWait);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->size(), 480u);
  EXPECT_EQ(last->front(), f32_to_i16(0.25f)) << "streaming audio is not level-scaled";
  ASSERT_TRUE(thread->stop_streaming()) << "an empty remainder sends nothing and succeeds";
  // The error is "empty" and not "disconnected": the channel stays open after a stop.
  EXPECT_EQ(receiver->try_recv().error(), core::runtime::RecvError::empty);
}

// On a busy machine the layer still holds audio when it answers the start
// and when the stop comes; both belong to the recording.
TEST_F(CaptureFixture, AudioOnItsWayAtTheStartAndAtTheStopIsKept) {
  auto thread = spawn();
  // Put in transit before the start is even requested. With the eight buffers fed and the one
  // added before the stop that makes ten, or 4,800 samples; losing either end would give 4,320.
  host->capture_in_transit("usb", SampleFormat::F32, stereo_buffer(0.5f));
  ASSERT_TRUE(thread->start_recording());
  auto receiver = thread->audio_receiver();
  feed(*host, "usb", stereo_buffer(0.5f), 8);
  host->capture_in_transit("usb", SampleFormat::F32, stereo_buffer(0.5f));
  ASSERT_TRUE(thread->stop_recording());
  auto recording = receiver->recv_timeout(kWait);
  ASSERT_TRUE(recording);
  EXPECT_EQ(recording->size(), 4800u);

  host->capture_in_transit("usb", SampleFormat::F32, stereo_buffer(0.25f));
  ASSERT_TRUE(thread->start_streaming());
  auto chunks = thread->audio_receiver();
  feed(*host, "usb", stereo_buffer(0.25f), 9);
  host->capture_in_transit("usb", SampleFormat::F32, stereo_buffer(0.25f));
  ASSERT_TRUE(thread->stop_streaming());
  // Reading without waiting is enough, because the remainder has been queued by the time
  // stop_streaming returns. Eleven buffers give 11 × 480 = 5,280 samples.
  std::size_t streamed = 0;
  while (auto chunk = chunks->try_recv()) streamed += chunk->size();
  EXPECT_EQ(streamed, 5280u) << "a whole chunk and the remainder of the last 480 samples";
}

TEST_F(CaptureFixture, ARestartReplacesTheChannelAndEmptiesTheBuffer) {
  auto thread = spawn();
  ASSERT_TRUE(thread->start_recording());
  auto first = thread->audio_receiver();
  feed(*host, "usb", stereo_buffer(0.5f), 3);
  // Started again without a stop. The three earlier buffers are discarded, so the second recording
  // has 480 samples and not 1,920.
  ASSERT_TRUE(thread->start_recording());
  auto second = thread->audio_receiver();
  feed(*host, "usb", stereo_buffer(0.5f), 1);
  ASSERT_TRUE(thread->stop_recording());
  EXPECT_EQ(second->recv_timeout(kWait).value().size(), 480u);
  EXPECT_FALSE(first->try_recv()) << "the old channel gets no more audio";
}

TEST_F(CaptureFixture, AThreadThatCannotOpenItsDeviceEnds) {
  host->fail_build("hda", "Device or resource busy");
  // The device is opened on the new thread, so spawning succeeds and the failure shows only when
  // the thread ends. Later commands then fail on the closed command channel.
  auto thread = spawn("Internal Mic");
  ASSERT_TRUE(eventually([&] { return thread->is_finished(); }));
  EXPECT_EQ(thread->start_recording().error(), "sending on a disconnected channel");
  EXPECT_EQ(thread->stop_recording().error(), "sending on a disconnected channel");

  context.host = std::make_shared<FakeAudioHost>();
  // With no input at all the choice of device fails before a thread exists, so here spawning
  // itself reports the error.
  EXPECT_EQ(spawn_audio_thread(context, std::nullopt).error(), "No input device available");
}

TEST_F(CaptureFixture, PlayFailuresRetryWithRebuildsThenGiveUp) {
  auto thread = spawn();
  host->fail_play("usb", 1);
  ASSERT_TRUE(thread->start_recording()) << "the second attempt plays";
  // One build when the thread opened its device and one between the failed and the successful
  // attempt.
  EXPECT_EQ(host->builds("usb"), 2);
  ASSERT_TRUE(thread->stop_recording());

  // Three failures use up all three attempts.
  host->fail_play("usb", 3);
  EXPECT_EQ(thread->start_recording().error(), "Failed to start stream after 3 attempts");

  host->fail_play("usb", 1);
  host->fail_build("usb", "Device or resource busy");
  // A failed rebuild ends the command at once with its own reason, instead of going on to the
  // attempts that are left.
  EXPECT_EQ(thread->start_recording().error(), "Stream rebuild failed: Device or resource busy");
  EXPECT_EQ(host->feed_samples("usb", SampleFormat::F32, stereo_buffer(0.5f)), 0)
      << "the command ended with its reply: nothing plays or captures afterwards";
  EXPECT_TRUE(thread->needs_rebind());
}

TEST_F(CaptureFixture, SwitchingDeviceMidRecordingKeepsTheSamplesRecordedSoFar) {
  auto thread = spawn();
  ASSERT_TRUE(thread->start_recording());
  auto receiver = thread->audio_receiver();
  // Five buffers are 5 × 480 = 2,400 samples; the recording received after the switch must have
  // exactly that many.
  feed(*host, "usb", stereo_buffer(0.5f), 5);
  ASSERT_TRUE(thread->switch_device("Internal Mic"));
  // switch_device only hands over the request, so the change is awaited through its event.
  ASSERT_TRUE(eventually([&] { return !app->events_named("audio-device-changed").empty(); }));
  // The payload is JSON text, hence the quotes inside the string.
  EXPECT_EQ(app->events_named("audio-device-changed")[0].payload, "\"Internal Mic\"");
  EXPECT_EQ(app->stop_requests.load(), 1) << "the gateway is asked to stop";
  EXPECT_EQ(thread->device_selection(), "Internal Mic");
  EXPECT_EQ(thread->binding()->bound_topology_hash.load(), 0u) << "a fixed binding has no topology baseline";
  // The receiver from before the switch still gets the recording, so a switch must replace neither
  // the channel nor the buffer.
  ASSERT_TRUE(thread->stop_recording());
  EXPECT_EQ(receiver->recv_timeout(kWait).value().size(), 2400u);
}

TEST_F(CaptureFixture, SwitchingToAnUnopenableDeviceFallsBackToAutomatic) {
  auto thread = spawn("Internal Mic");
  ASSERT_TRUE(thread->stop_streaming());  // a round trip: the thread has opened its device
  // Set after the round trip; earlier, it would have made the first opening fail and ended the
  // thread.
  host->fail_build("hda", "Device or resource busy");
  ASSERT_TRUE(thread->switch_device("Internal Mic Pro"));
  ASSERT_TRUE(eventually([&] { return !app->events_named("audio-device-fallback").empty(); }));
  EXPECT_EQ(app->events_named("audio-device-fallback")[0].payload, "\"system\"");
  EXPECT_TRUE(app->events_named("audio-device-changed").empty());
  EXPECT_EQ(thread->device_selection(), "Internal Mic") << "the selection is unchanged";
  EXPECT_TRUE(thread->needs_rebind());
  // The automatic choice has opened the USB microphone, although the selection still names the
  // other device.
  EXPECT_EQ(host->open_streams("usb"), 1);
}

TEST_F(CaptureFixture, ADynamicSwitchToTheBoundDeviceOnlyUpdatesTheSelection) {
  auto thread = spawn();
  ASSERT_TRUE(thread->switch_device("system"));
  ASSERT_TRUE(thread->stop_streaming());  // a round trip: the switch has been handled
  // Still the single build from opening. "system" resolves to the USB microphone that is already
  // bound, even though the host's default input is the internal one.
  EXPECT_EQ(host->builds("usb"), 1);
  EXPECT_EQ(thread->device_selection(), "system");
  EXPECT_TRUE(app->events().empty());
}

TEST_F(CaptureFixture, StreamErrorsEndCaptureButKeepTheAudio) {
  struct Case {
    StreamErrorKind kind;
    std::vector<std::string> events;
    int stop_requests;
    bool capture_ends;
  };
  // An underrun changes nothing, so all three buffers count: 3 × 480 = 1,440 samples. The other
  // kinds end capture after the second buffer, which leaves 960. Only the first two kinds ask the
  // application to stop, and an invalidated stream does so without an event.
  const std::vector<Case> cases{
      {StreamErrorKind::DeviceNotAvailable, {"audio-device-disconnected"}, 1, true},
      {StreamErrorKind::StreamInvalidated, {}, 1, true},
      {StreamErrorKind::Backend, {"audio-stream-error"}, 0, true},
      {StreamErrorKind::BufferUnderrun, {}, 0, false},
  };
  for (const auto& c : cases) {
    // A new application for each case, set before the thread is spawned, so events and stop
    // requests count from zero.
    app = std::make_shared<test::FakeAudioApp>();
    context.app = app;
    auto thread = spawn();
    ASSERT_TRUE(thread->start_recording());
    auto receiver = thread->audio_receiver();
    feed(*host, "usb", stereo_buffer(0.5f), 2);
    host->raise_error("usb", StreamError{c.kind, "broken"});
    // Fed after the error to show whether capture is still running.
    feed(*host, "usb", stereo_buffer(0.5f), 1);
    std::vector<std::string> names;
    for (const auto& event : app->events()) names.push_back(event.name);
    EXPECT_EQ(names, c.events);
    EXPECT_EQ(app->stop_requests.load(), c.stop_requests);
    EXPECT_EQ(thread->needs_rebind(), c.capture_ends);
    // Stopping must still succeed after capture has ended, because this is what delivers the audio
    // kept so far.
    ASSERT_TRUE(thread->stop_recording());
    EXPECT_EQ(receiver->recv_timeout(kWait).value().size(), c.capture_ends ? 960u : 1440u);
  }
}

TEST_F(CaptureFixture, ForcedRebindsHonourTheCooldownExceptForDefaultChanges) {
  // Declared before the thread, so the clock outlives the thread that reads it through a plain
  // pointer.
  core::ManualClock clock;
  context.clock = &clock;
  auto thread = spawn();
  // force_rebind_if_idle returns before the work is done. Commands are handled in order, so a
  // reply to this harmless one means the earlier requests are finished and the builds can be
  // counted.
  auto round_trip = [&] { ASSERT_TRUE(thread->stop_streaming()); };
  ASSERT_TRUE(thread->force_rebind_if_idle("auto_topology_changed"));
  ASSERT_TRUE(thread->force_rebind_if_idle("auto_topology_changed"));
  round_trip();
  EXPECT_EQ(host->builds("usb"), 2) << "the second within 10 s is skipped";
  // The clock has not moved since the last rebind; this reason goes through regardless of the
  // cooldown.
  ASSERT_TRUE(thread->force_rebind_if_idle("system_default_input_changed"));
  round_trip();
  EXPECT_EQ(host->builds("usb"), 3);
  // Exactly 10 s is enough: the cooldown is over at the limit and not just after it.
  clock.advance(std::chrono::seconds(10));
  ASSERT_TRUE(thread->force_rebind_if_idle("auto_topology_changed"));
  round_trip();
  EXPECT_EQ(host->builds("usb"), 4);

  ASSERT_TRUE(thread->start_recording());
  ASSERT_TRUE(thread->force_rebind_if_idle("all_zero_session"));
  round_trip();
  EXPECT_TRUE(thread->needs_rebind()) << "deferred while recording";
  EXPECT_EQ(host->builds("usb"), 4);
  // No time has passed since the fourth build, so the rebuild owed from the deferred request is
  // not held back by the cooldown.
  ASSERT_TRUE(thread->start_recording());
  EXPECT_EQ(host->builds("usb"), 5) << "the next start rebuilds first";
  EXPECT_FALSE(thread->needs_rebind());
}

TEST_F(CaptureFixture, VolumeMonitoringEmitsAtMostEvery50ms) {
  // A fixed start time makes the timestamp in the event predictable: 1700000000000 plus the 50 ms
  // advanced below.
  core::ManualClock clock(std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'000)));
  context.clock = &clock;
  auto thread = spawn();
  ASSERT_TRUE(thread->start_volume_monitoring(app, "USB Mic"));
  ASSERT_TRUE(eventually([&] { return host->playing_streams("usb") == 1; }));
  feed(*host, "usb", stereo_buffer(0.5f), 1);
  EXPECT_TRUE(app->events().empty()) << "the first event comes 50 ms after the build";
  clock.advance(std::chrono::milliseconds(50));
  // Three buffers at the same clock time give one event, because the first restarts the 50 ms
  // interval. A constant 0.5 has an RMS level of exactly 0.5.
  feed(*host, "usb", stereo_buffer(0.5f), 3);
  EXPECT_EQ(app->events(), (std::vector<test::EmittedEvent>{
                               {"real-time-volume", R"({"device_id":"USB Mic","rms_level":0.5,"timestamp":1700000000050})"}}));

  ASSERT_TRUE(thread->start_recording());
  ASSERT_TRUE(thread->stop_recording());
  ASSERT_TRUE(thread->stop_streaming());
  EXPECT_EQ(host->playing_streams("usb"), 1) << "stopping a recording leaves the meter running";
  ASSERT_TRUE(thread->stop_volume_monitoring());
  // A round trip, so the stop has been handled before the playing streams are counted.
  ASSERT_TRUE(thread->stop_streaming());
  EXPECT_EQ(host->playing_streams("usb"), 0);
}

}  // namespace
}  // namespace orvane::audio

namespace orvane::audio {
namespace {

// Calls the data callback directly on the test's thread, with the shared state set by hand. Buffer
// sizes near the cap and a full channel can then be set up exactly.
struct CallbackCase : ::testing::Test {
  CallbackCase() {
    shared->binding = std::make_shared<ThreadBinding>();
    shared->audio_sender.store(std::make_shared<const AudioSender>(channel.first));
    shared->capturing = true;
  }
  void feed_mono(std::size_t samples) {
    // The value 7 tells fed samples from the zeros a test puts into the buffer first. The format
    // is already 48 kHz mono, so the sample counts carry over unchanged.
    const std::vector<std::int16_t> buffer(samples, 7);
    callbacks.on_data(InputBuffer{SampleFormat::I16, buffer.data(), buffer.size()});
  }

  std::shared_ptr<CaptureShared> shared = std::make_shared<CaptureShared>();
  // Room for two chunks, and nothing reads until a test does, so a third chunk finds the channel
  // full.
  std::pair<AudioSender, AudioReceiver> channel = core::runtime::bounded_channel<AudioChunk>(2);
  // Must come after the shared state, since members are initialised in declaration order and this
  // one copies the pointer.
  CaptureCallbacks callbacks{shared, StreamFormat{1, 48000, false}};
};

TEST_F(CallbackCase, RecordingStopsGrowingAtThe300sCap) {
  // The cap is 300 × 48,000 = 14,400,000 samples. Adding 1,000 would reach it exactly and is
  // refused, while 999 stays one sample below and is kept.
  shared->recording_buffer.assign(14'399'000, 0);
  feed_mono(1000);
  EXPECT_EQ(shared->recording_buffer.size(), 14'399'000u) << "a buffer that reaches the cap is dropped whole";
  feed_mono(999);
  EXPECT_EQ(shared->recording_buffer.size(), 14'399'999u);
}

TEST_F(CallbackCase, StreamingQueuesWholeChunksAndDropsThoseThatDoNotFit) {
  shared->streaming = true;
  shared->recording_buffer.assign(4900, 0);
  feed_mono(4800);  // 9,700 samples: two chunks out, 100 kept
  EXPECT_EQ(shared->recording_buffer.size(), 100u);
  EXPECT_EQ(channel.second.try_recv().value().size(), 4800u);
  // The second chunk covers samples 4,800 to 9,599. The zeros end at 4,899, so its last sample
  // comes from the fed buffer.
  EXPECT_EQ(channel.second.try_recv().value().back(), 7);
  // The 100 samples kept plus 14,400 make 14,500: three chunks and again 100. The chunk that does
  // not fit still leaves the buffer, so a slow reader loses audio but the buffer does not grow.
  feed_mono(14'400);  // three chunks into a channel with room for two
  EXPECT_EQ(shared->recording_buffer.size(), 100u);
  EXPECT_TRUE(channel.second.try_recv());
  EXPECT_TRUE(channel.second.try_recv());
  EXPECT_FALSE(channel.second.try_recv()) << "the third chunk was dropped, never waited for";
}

}  // namespace
}  // namespace orvane::audio
