/*
 * Polls a capture flag and sends the application a warning and then a limit event as the recording
 * grows long. Time counts from the call, so the watchdog has to be started together with the
 * capture. A failed event is logged and not sent again.
 */
#include "audio/capture/duration_watchdog.h"

#include <nlohmann/json.hpp>

#include <thread>

#include "audio/audio_app.h"
#include "audio/log_targets.h"
#include "log/log.h"

namespace orvane::audio {
namespace {
constexpr std::int64_t kWarningSeconds = 240;
// 300 s at 48,000 samples a second make 14,400,000, the size limit of the batch buffer.
constexpr std::int64_t kLimitSeconds = 300;

void announce(AudioApp& app, std::string_view event, std::string_view sent_line, std::string_view failed_line) {
  if (auto sent = app.emit(event, nullptr)) {
    log::info(kAudioThreadLog, "{}", sent_line);
  } else {
    log::error(kAudioThreadLog, "{}{}", failed_line, sent.error());
  }
}

}  // namespace

void recording_duration_watchdog(const std::atomic<bool>& capturing, AudioApp* app, const WatchdogTiming& timing) {
  const auto start = timing.clock->now_monotonic();
  bool warned = false;
  while (capturing.load()) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(timing.clock->now_monotonic() - start).count();
    // Seconds are rounded down, so 239.9 s still counts as 239. `warned` keeps later polls from
    // repeating the event.
    if (seconds >= kWarningSeconds && !warned) {
      log::info(kAudioThreadLog, "[Audio] Recording duration warning: 1 minute remaining");
      if (app) {
        announce(*app, "recording-warning", "[Audio] Sent recording-warning event",
                 "[Audio] Failed to send recording-warning: ");
      }
      warned = true;
    }
    if (seconds < kLimitSeconds) {
      if (timing.sleep) {
        timing.sleep(std::chrono::milliseconds(100));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      continue;
    }
    if (!app) return;
    // The capture flag can still be set when the application no longer counts itself as recording;
    // the event would then come too late.
    if (app->is_recording()) {
      log::info(kAudioThreadLog, "[Audio] Recording duration limit reached, auto-stopping");
      announce(*app, "recording-limit-reached", "[Audio] Sent recording-limit-reached event",
               "[Audio] Failed to send recording-limit-reached: ");
    } else {
      log::info(kAudioThreadLog, "[Audio] Recording already stopped globally, skipping limit-reached event");
    }
    return;
  }
}

}  // namespace orvane::audio
