/*
 * Records the events and saved selections that audio code sends to the application, so that tests
 * can check them afterwards. Both revert methods end in save_selected_audio_device, which either
 * fails with save_error or stores the selection and logs it. One mutex covers the setting and both
 * records, and the accessors return copies, so a test can read them while other threads call in.
 * The recording flag and the stop counter are atomic instead.
 */
#pragma once
// The application as audio capture sees it, recording what capture asks of it.
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_app.h"

namespace orvane::audio::test {

struct EmittedEvent {
  std::string name;
  std::string payload;  // compact JSON

  // Lets tests compare whole event lists; payloads are equal only if their text is.
  bool operator==(const EmittedEvent&) const = default;
};

class FakeAudioApp : public AudioApp {
 public:
  Result<void> emit(std::string_view event_name, const nlohmann::ordered_json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event_name), payload.dump()});
    return {};
  }
  void request_stop_recording() override { ++stop_requests; }
  bool is_recording() const override { return recording.load(); }

  std::optional<std::string> audio_device() const override {
    std::lock_guard lock(mutex_);
    return audio_device_;
  }
  Result<void> save_selected_audio_device(std::string_view label,
                                          const std::optional<std::string>& selection) override {
    std::lock_guard lock(mutex_);
    // Returns before anything is changed, so a failed save leaves the setting and the save record
    // as they were.
    if (save_error) return fail(*save_error);
    audio_device_ = selection;
    saves_.emplace_back(std::string(label), selection);
    return {};
  }
  // Saves at once, on the calling thread.
  void post_audio_device_auto_revert(std::string_view label, std::function<void(Result<void>)> done) override {
    // The save has released the mutex before done runs, so the callback may call this object
    // again.
    done(save_selected_audio_device(label, "system"));
  }
  Result<void> revert_fixed_device_to_auto(std::string_view label, std::string_view expected_name) override {
    {
      // The lock ends with this block because the save below takes the same non-recursive mutex;
      // holding it would deadlock.
      std::lock_guard lock(mutex_);
      // An unset selection also counts as changed.
      if (audio_device_ != std::optional<std::string>(expected_name)) return fail("audio_device_changed");
    }
    return save_selected_audio_device(label, "system");
  }

  void set_audio_device(std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    audio_device_ = std::move(value);
  }
  std::vector<EmittedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<EmittedEvent> events_named(std::string_view name) const {
    std::vector<EmittedEvent> found;
    for (auto& event : events()) {
      if (event.name == name) found.push_back(event);
    }
    return found;
  }
  // (label, saved selection) per save, in order.
  std::vector<std::pair<std::string, std::optional<std::string>>> saves() const {
    std::lock_guard lock(mutex_);
    return saves_;
  }

  std::atomic<bool> recording{false};
  std::atomic<int> stop_requests{0};
  // Not atomic, and written without the mutex, so set it before other threads use the object.
  std::optional<std::string> save_error;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> audio_device_;
  std::vector<EmittedEvent> events_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saves_;
};

}  // namespace orvane::audio::test
