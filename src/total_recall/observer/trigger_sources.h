#pragma once
// The capture requests that come through the queue: an Enter pressed in a
// window (most likely a message sent) and a paste of dictated text or an
// assistant reply, each queued 700 ms later with the window it concerns.
// Callers return at once; the waiting runs on the runtime.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/clock.h"
#include "core/result.h"
#include "core/runtime/runtime.h"
#include "input/focus_info.h"
#include "total_recall/observer/capture_channels.h"
#include "total_recall/observer/observer_host.h"

namespace orvane::total_recall {

inline constexpr std::chrono::milliseconds kTriggerRequestDelay{700};

// Long-lived: every delayed request keeps them.
struct TriggerSources {
  core::runtime::Runtime& runtime;
  std::shared_ptr<CaptureRequestQueue> queue;
  std::shared_ptr<ObserverHost> host;
  std::function<Result<std::filesystem::path>()> config_dir;
  const core::Clock& clock;
};

// Queues the request. A busy queue counts the request as "queue_busy" in the
// day's skip statistics straight away; legacy fallback triggers are refused.
void enqueue_capture_request(const TriggerSources& sources, CaptureTrigger trigger,
                             std::optional<input::FocusInfo> focus);

// "voice_input_paste" or "voice_assistant_paste" after a paste, with the
// focus saved when the recording started; any other source does nothing.
void note_capture_trigger_source(const TriggerSources& sources, std::optional<input::FocusInfo> focus,
                                 std::string_view source);

// Enter without modifiers: the window in front (else the hotkey focus) now,
// an enter_send request for it 700 ms later.
void spawn_send_detection(const TriggerSources& sources);

}  // namespace orvane::total_recall
