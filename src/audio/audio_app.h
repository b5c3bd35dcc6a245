#pragma once
// What audio capture needs of the running application: events, the
// recording gateway's stop, the recording flag and the saved device choice.
// Capture holds it as a nullable pointer: null until start-up has set the
// application handle, and then events, configuration changes and gateway
// calls are skipped. Every member may be called from any thread.
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::audio {

class AudioApp {
 public:
  virtual ~AudioApp() = default;

  // To every window and native listener; keys keep their order.
  virtual Result<void> emit(std::string_view event_name, const nlohmann::ordered_json& payload) = 0;
  // The gateway's stop with the request source `System`; its result is not used.
  virtual void request_stop_recording() = 0;
  // The application state's `is_recording`.
  virtual bool is_recording() const = 0;

  // The live configuration's `audio_device`.
  virtual std::optional<std::string> audio_device() const = 0;
  // Under the configuration-save lock: `audio_device` := the selection, saved
  // with `label`, then the live configuration replaced. Blocks on the disk.
  virtual Result<void> save_selected_audio_device(std::string_view label,
                                                  const std::optional<std::string>& selection) = 0;
  // `audio_device` := "system" as above, but saved off the calling thread (the
  // capture thread must not wait for the disk); `done` gets the outcome.
  virtual void post_audio_device_auto_revert(std::string_view label, std::function<void(Result<void>)> done) = 0;
  // As the first, with "system", but only while `audio_device` still equals
  // `expected_name` (then logging the revert); otherwise the error
  // "audio_device_changed" and no save. Blocks on the disk.
  virtual Result<void> revert_fixed_device_to_auto(std::string_view label, std::string_view expected_name) = 0;
};

}  // namespace orvane::audio
