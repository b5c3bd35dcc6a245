// The recording duration watchdog on virtual time, and the output mute on the fake host.
#include <gtest/gtest.h>

#include "audio/capture/duration_watchdog.h"
#include "audio/host/fake_audio_host.h"
#include "audio/system_mute.h"
#include "fake_audio_app.h"

namespace orvane::audio {
namespace {

// Runs a watchdog whose sleeps advance a manual clock; capture stops after `stop_after`.
std::vector<std::string> watchdog_events(std::chrono::seconds stop_after, bool still_recording) {
  // Time moves only inside the sleep callback, so a case of 400 seconds finishes without real
  // waiting.
  core::ManualClock clock;
  test::FakeAudioApp app;
  app.recording = still_recording;
  std::atomic<bool> capturing{true};
  const auto start = clock.now_monotonic();
  // The callback also plays the part of the capture side: once enough virtual time has passed it
  // clears the flag, which the watchdog finds on its next look.
  WatchdogTiming timing{&clock, [&](std::chrono::milliseconds step) {
                          clock.advance(step);
                          if (clock.now_monotonic() - start >= stop_after) capturing = false;
                        }};
  recording_duration_watchdog(capturing, &app, timing);
  std::vector<std::string> names;
  for (const auto& event : app.events()) {
    EXPECT_EQ(event.payload, "null");
    names.push_back(event.name);
  }
  return names;
}

TEST(DurationWatchdog, WarnsAt240sAndAnnouncesTheLimitAt300s) {
  struct Case {
    const char* name;
    std::chrono::seconds stop_after;
    bool still_recording;
    std::vector<std::string> events;
  };
  // The last two cases differ only in whether the application is still recording at 300 s. The
  // limit is announced only if it is, while the warning at 240 s is sent either way.
  const std::vector<Case> cases{
      {"stopped at 239 s", std::chrono::seconds(239), true, {}},
      {"stopped at 250 s: one warning", std::chrono::seconds(250), true, {"recording-warning"}},
      {"reaches 300 s", std::chrono::seconds(400), true, {"recording-warning", "recording-limit-reached"}},
      {"300 s after the session already stopped", std::chrono::seconds(400), false, {"recording-warning"}},
  };
  for (const auto& c : cases) EXPECT_EQ(watchdog_events(c.stop_after, c.still_recording), c.events) << c.name;
}

TEST(DurationWatchdog, EndsAtOnceWhenCaptureHasEnded) {
  core::ManualClock clock;
  std::atomic<bool> capturing{false};
  int sleeps = 0;
  // The flag is read before the first sleep. No event is due on this path, so it works with a null
  // application.
  recording_duration_watchdog(capturing, nullptr, WatchdogTiming{&clock, [&](auto) { ++sleeps; }});
  EXPECT_EQ(sleeps, 0);
}

TEST(SystemMute, RestorePutsBackTheStateFoundBeforeMuting) {
  struct Case {
    const char* name;
    bool muted_before;
  };
  for (const auto& c : {Case{"audible output", false}, Case{"output muted by the user", true}}) {
    // A new host per case lets the count of mute writes start from zero.
    auto host = std::make_shared<FakeAudioHost>();
    host->set_output_muted(c.muted_before);
    SystemMute mute(host);
    EXPECT_TRUE(mute.apply_system_mute()) << c.name;
    EXPECT_TRUE(host->output_muted());
    // The second call must not save the state again: it would read the mute just applied, and the
    // restore would then leave an audible output muted.
    EXPECT_FALSE(mute.apply_system_mute()) << "a second mute is skipped";
    EXPECT_EQ(mute.saved_mute_state(), c.muted_before);
    EXPECT_TRUE(mute.restore_system_mute());
    EXPECT_EQ(host->output_muted(), c.muted_before) << c.name;
    EXPECT_FALSE(mute.restore_system_mute()) << "a restore without a mute is skipped";
    // One write comes from the first mute and one from the first restore. The skipped calls write
    // nothing, but muting an output that is already muted still counts.
    EXPECT_EQ(host->mute_writes(), 2);
  }
}

TEST(SystemMute, FailuresLeaveNothingApplied) {
  auto host = std::make_shared<FakeAudioHost>();
  SystemMute mute(host);
  host->fail_output_mute("No default output device");
  // A failed mute must not count as applied, or the next restore would write a state to an output
  // that was never changed.
  EXPECT_FALSE(mute.apply_system_mute());
  EXPECT_FALSE(mute.restore_system_mute()) << "nothing was applied";
  host->fail_output_mute(std::nullopt);

  ASSERT_TRUE(mute.apply_system_mute());
  host->fail_output_mute("Connection terminated");
  EXPECT_FALSE(mute.restore_system_mute());
  host->fail_output_mute(std::nullopt);
  // If the flag had stayed set, this call would be skipped as a second mute and return false, and
  // the output could not be muted again.
  EXPECT_TRUE(mute.apply_system_mute()) << "a failed restore still clears the flag";
}

}  // namespace
}  // namespace orvane::audio
