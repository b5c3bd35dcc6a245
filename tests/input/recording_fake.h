#pragma once
// A recording gateway and application state for the trigger tests: accepts a
// start when idle, a stop when recording, and records every call as text.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "input/recording_triggers.h"

namespace orvane::input::test {

class RecordingFake final : public RecordingTriggers {
 public:
  bool request_start_recording(RecordingMode mode, RecordingRequestSource source) override {
    if (before_start) before_start();
    std::lock_guard lock(mutex_);
    calls_.push_back(fmt::format("start {} {} {}", recording_mode_name(mode), request_source_name(source), trigger_));
    if (refuse_starts || recording_) return false;
    recording_ = true;
    mode_ = mode;
    return true;
  }
  bool request_stop_recording(RecordingRequestSource source) override {
    std::lock_guard lock(mutex_);
    calls_.push_back(fmt::format("stop {}", request_source_name(source)));
    if (!recording_) return false;
    recording_ = false;
    mode_ = RecordingMode::none;
    return true;
  }
  bool handle_esc_cancel() override {
    std::lock_guard lock(mutex_);
    if (!esc_cancel_enabled || (!recording_ && !processing)) return false;
    calls_.push_back("esc-cancel");
    recording_ = false;
    processing = false;
    mode_ = RecordingMode::none;
    return true;
  }
  bool is_recording() const override {
    std::lock_guard lock(mutex_);
    return recording_;
  }
  RecordingMode recording_mode() const override {
    std::lock_guard lock(mutex_);
    return mode_;
  }
  std::string last_trigger_source() const override {
    std::lock_guard lock(mutex_);
    return trigger_;
  }
  void set_last_trigger_source(std::string_view source) override {
    std::lock_guard lock(mutex_);
    trigger_ = source;
  }
  bool is_injecting_keys() const override { return injecting_keys.load(); }
  bool voice_agent_active() const override { return agent_active.load(); }
  bool claim_agent_cancel() override { return !agent_cancel_requested.exchange(true); }
  Result<void> emit_agent_cancel_requested() override {
    std::lock_guard lock(mutex_);
    calls_.push_back("agent-cancel-requested");
    return {};
  }
  bool decline_waiting_card() override {
    if (!card_waiting.load()) return false;
    std::lock_guard lock(mutex_);
    calls_.push_back("decline-card");
    return true;
  }
  config::HotkeyConfig hotkey_config() const override {
    std::lock_guard lock(mutex_);
    return hotkeys;
  }
  bool total_recall_observation_enabled() const override { return observation.load(); }
  void push_recent_input_key(std::uint8_t code) override {
    std::lock_guard lock(mutex_);
    recent_input.push_back(code);
  }
  void spawn_send_detection() override {
    std::lock_guard lock(mutex_);
    calls_.push_back("send-detection");
  }

  // Test side.
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void begin(RecordingMode mode, std::string_view trigger) {
    std::lock_guard lock(mutex_);
    recording_ = true;
    mode_ = mode;
    trigger_ = trigger;
  }

  config::HotkeyConfig hotkeys;
  std::function<void()> before_start;  // runs first in every start, on the caller's thread
  bool refuse_starts = false;
  bool esc_cancel_enabled = true;
  bool processing = false;
  std::atomic<bool> injecting_keys{false};
  std::atomic<bool> agent_active{false};
  std::atomic<bool> card_waiting{false};
  std::atomic<bool> agent_cancel_requested{false};
  std::atomic<bool> observation{false};
  std::vector<std::uint8_t> recent_input;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  bool recording_ = false;
  RecordingMode mode_ = RecordingMode::none;
  std::string trigger_ = "unknown";
};

}  // namespace orvane::input::test
