#include "input/keyboard_monitor.h"

#include <chrono>

#include "core/runtime/channel.h"
#include "input/log_target.h"
#include "log/log.h"

namespace orvane::input {
namespace {

using config::HotkeyPressAction;
using config::HotkeyPressMode;
using core::runtime::bounded_channel;
using core::runtime::Receiver;
using core::runtime::Sender;

constexpr auto kHandshakeLimit = std::chrono::seconds(2);
constexpr auto kPollPeriod = std::chrono::milliseconds(10);

std::atomic<std::uint64_t> next_hook_id{1};

std::vector<HotkeyKey> keys_of(const config::HotkeyCombo& combo) { return combo.keys; }

void keyboard_hook_thread(KeyboardTriggers& triggers, std::shared_ptr<KeyboardHook> hook,
                          Sender<Result<std::uint64_t>> ack, Receiver<bool> confirm,
                          std::shared_ptr<std::atomic<bool>> running) {
  auto installed = hook->install([&triggers](const KeyEvent& event) { return triggers.keyboard_hook_proc(event); });
  if (!installed) {
    (void)ack.try_send(fail(installed.error()));
    return;
  }
  const std::uint64_t id = next_hook_id.fetch_add(1);
  if (!ack.try_send(id)) {
    hook->remove();
    return;
  }
  auto confirmed = confirm.recv_timeout(kHandshakeLimit);
  if (!confirmed || !*confirmed) {
    hook->remove();
    return;
  }
  while (running->load()) {
    if (!hook->pump()) break;
  }
  hook->remove();

  bool owned = false;
  {
    std::lock_guard lock(triggers.mutex());
    HookState& s = triggers.state();
    if (s.hook_installed && s.hook_handle == id) {
      s.hook_installed = false;
      owned = true;
    }
  }
  if (!owned) return;
  FastAltPath& fast = triggers.fast();
  fast.enabled.store(false);
  fast.vk.store(0);
  fast.down.store(false);
  fast.event_lost.store(false);
  fast.drain();
  if (running->load())
    log::warn(kLogTarget, "[Keyboard-Windows] Low-level hook message loop exited unexpectedly; fast Alt disabled");
}

void keyboard_poll_loop(KeyboardTriggers& triggers, std::shared_ptr<std::atomic<bool>> running) {
  KeyboardPollState poll;
  while (running->load()) {
    triggers.poll_iteration(poll);
    std::this_thread::sleep_for(kPollPeriod);
  }
}

}  // namespace

std::uint32_t load_hotkey_settings(HookState& s, const config::HotkeyConfig& hotkeys) {
  if (!hotkeys.unified_hotkey_mode) {
    s.unified_keys.clear();
    s.unified_block_keys = false;
    if (hotkeys.recording_hotkey) {
      s.recording_keys = keys_of(*hotkeys.recording_hotkey);
      s.recording_block_keys = hotkeys.recording_hotkey->block_keys;
    } else {
      s.recording_keys.clear();
    }
    if (hotkeys.freemode_hotkey) {
      s.freemode_keys = keys_of(*hotkeys.freemode_hotkey);
      s.freemode_block_keys = hotkeys.freemode_hotkey->block_keys;
    } else {
      s.freemode_keys.clear();
    }
  } else {
    const bool long_records = *hotkeys.unified_hotkey_mode == HotkeyPressMode::LongPressRecord;
    s.short_press_action = hotkeys.short_press_action.value_or(long_records ? HotkeyPressAction::VoiceAssistant
                                                                            : HotkeyPressAction::VoiceInput);
    s.long_press_action = hotkeys.long_press_action.value_or(long_records ? HotkeyPressAction::VoiceInput
                                                                          : HotkeyPressAction::VoiceAssistant);
    if (hotkeys.unified_hotkey) {
      s.unified_keys = keys_of(*hotkeys.unified_hotkey);
      s.unified_block_keys = hotkeys.unified_hotkey->block_keys;
    } else {
      s.unified_keys.clear();
    }
    if (s.short_press_action == HotkeyPressAction::None && s.long_press_action == HotkeyPressAction::None)
      s.unified_block_keys = false;
    s.recording_keys.clear();
    s.freemode_keys.clear();
    s.recording_block_keys = false;
    s.freemode_block_keys = false;
    log::info(kLogTarget, "[Keyboard-Windows] Unified mode enabled: short={}, long={}, hotkey: {}",
              config::press_action_name(s.short_press_action), config::press_action_name(s.long_press_action),
              format_key_list(s.unified_keys));
  }
  if (s.unified_keys.size() == 1 && is_alt_key(s.unified_keys[0]) && s.unified_block_keys)
    return config::virtual_key_code(s.unified_keys[0]);
  return 0;
}

namespace {

void log_hotkey_mode(const config::HotkeyConfig& hotkeys) {
  auto describe = [](const std::optional<config::HotkeyCombo>& combo) {
    return combo ? format_key_list(combo->keys) : std::string("not configured");
  };
  if (!hotkeys.unified_hotkey_mode) {
    log::info(kLogTarget, "[Keyboard] Loading legacy dual hotkey mode:");
    log::info(kLogTarget, "  - Recording (PressHold): {}", describe(hotkeys.recording_hotkey));
    log::info(kLogTarget, "  - Freemode (Toggle): {}", describe(hotkeys.freemode_hotkey));
  } else {
    log::info(kLogTarget, "[Keyboard] Loading unified hotkey mode: {}",
              config::press_mode_name(*hotkeys.unified_hotkey_mode));
    log::info(kLogTarget, "  - Unified hotkey: {}", describe(hotkeys.unified_hotkey));
  }
}

// Keys the hook may swallow: every hotkey key and Escape.
std::vector<std::uint32_t> swallowable_keys(const HookState& s) {
  std::vector<std::uint32_t> vks{kVkEscape};
  for (const auto* list : {&s.recording_keys, &s.freemode_keys, &s.unified_keys})
    for (HotkeyKey key : *list)
      if (std::uint32_t vk = config::virtual_key_code(key); vk != 0) vks.push_back(vk);
  return vks;
}

void join_unless_self(std::thread& thread) {
  if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}

}  // namespace

KeyboardMonitor::~KeyboardMonitor() { stop_keyboard_monitor(*this); }

void start_keyboard_monitor(KeyboardTriggers& triggers, KeyboardMonitor& monitor,
                            std::shared_ptr<RecordingTriggers> app, const KeyboardHookFactory& make_hook) {
  if (monitor.running_->exchange(true)) return;
  // Normally joined by the stop already.
  join_unless_self(monitor.hook_thread_);
  join_unless_self(monitor.poll_thread_);
  monitor.triggers_ = &triggers;

  const config::HotkeyConfig hotkeys = app->hotkey_config();
  log_hotkey_mode(hotkeys);

  FastAltPath& fast = triggers.fast();
  std::uint32_t fast_key = 0;
  std::vector<std::uint32_t> swallowable;
  {
    std::lock_guard lock(triggers.mutex());
    HookState& s = triggers.state();
    s.app_handle = std::move(app);
    s.monitor_running = monitor.running_;
    fast_key = load_hotkey_settings(s, hotkeys);
    fast.switch_off();
    fast.events_dropped.store(0);
    fast.resyncs.store(0);
    fast.unowned_keyups.store(0);
    fast.hook_lock_misses.store(0);
    fast.capture_mode_flag.store(false);
    s.combo_consumed = false;
    s.toggle_started_at.reset();
    s.pressed_keys.clear();
    s.passed_keys.clear();
    s.combo_started_at.reset();
    s.trigger_focus.reset();
    swallowable = swallowable_keys(s);
  }

  auto [ack_tx, ack_rx] = bounded_channel<Result<std::uint64_t>>(1);
  auto [confirm_tx, confirm_rx] = bounded_channel<bool>(1);
  monitor.hook_ = make_hook();
  monitor.hook_->set_swallowable_keys(swallowable);
  monitor.hook_thread_ = std::thread(keyboard_hook_thread, std::ref(triggers), monitor.hook_, std::move(ack_tx),
                                     std::move(confirm_rx), monitor.running_);

  auto ack = ack_rx.recv_timeout(kHandshakeLimit);
  ack_rx.close();
  if (ack && *ack) {
    const std::uint64_t id = **ack;
    {
      std::lock_guard lock(triggers.mutex());
      triggers.state().hook_installed = true;
      triggers.state().hook_handle = id;
    }
    fast.vk.store(fast_key);
    fast.down.store(false);
    fast.event_lost.store(false);
    fast.drain();
    fast.enabled.store(true);
    log::info(kLogTarget, "[Keyboard-FastAlt] Hook installed; enabled={}, vk=0x{:02X}", fast_key != 0, fast_key);
    if (!confirm_tx.try_send(true)) {
      bool remove = false;
      {
        std::lock_guard lock(triggers.mutex());
        HookState& s = triggers.state();
        if (s.hook_installed && s.hook_handle == id) {
          s.hook_installed = false;
          remove = true;
        }
      }
      if (remove) monitor.hook_->remove();
      fast.switch_off();
      log::warn(kLogTarget, "[Keyboard-Windows] Hook activation acknowledgement failed; fast Alt disabled");
    }
  } else if (ack) {
    fast.switch_off();
    (void)confirm_tx.try_send(false);
    log::warn(kLogTarget, "[Keyboard-Windows] Continuing without low-level hook fast path: {}", ack->error());
  } else {
    fast.switch_off();
    (void)confirm_tx.try_send(false);
    log::warn(kLogTarget, "[Keyboard-Windows] Timed out waiting for low-level hook initialization; fast Alt disabled: {}",
              core::runtime::describe(ack.error()));
  }

  monitor.poll_thread_ = std::thread(keyboard_poll_loop, std::ref(triggers), monitor.running_);
}

void stop_keyboard_monitor(KeyboardMonitor& monitor) {
  if (!monitor.running_->exchange(false)) return;
  KeyboardTriggers& triggers = *monitor.triggers_;
  FastAltPath& fast = triggers.fast();
  const std::uint32_t vk = fast.vk.load();
  log::info(kLogTarget,
            "[Keyboard-FastAlt] Summary: enabled={}, vk=0x{:02X}, dropped={}, resyncs={}, unowned_keyups={}, "
            "hook_lock_misses={}",
            vk != 0, vk, fast.events_dropped.load(), fast.resyncs.load(), fast.unowned_keyups.load(),
            fast.hook_lock_misses.load());
  fast.enabled.store(false);
  fast.vk.store(0);
  fast.down.store(false);
  fast.event_lost.store(false);
  fast.drain();
  fast.capture_mode_flag.store(false);
  {
    std::lock_guard lock(triggers.mutex());
    HookState& s = triggers.state();
    if (s.hook_installed) {
      s.hook_installed = false;
      if (monitor.hook_) monitor.hook_->remove();
    }
    s.app_handle.reset();
    s.pressed_keys.clear();
    s.passed_keys.clear();
    s.combo_started_at.reset();
    s.toggle_started_at.reset();
    s.press_started_at.reset();
    s.recording_keys.clear();
    s.freemode_keys.clear();
    s.unified_keys.clear();
    s.recording_active = false;
    s.combo_consumed = false;
    s.active_mode = RecordingMode::none;
    s.trigger_focus.reset();
    s.unified_block_keys = false;
    s.capture_mode = false;
    s.long_press_fired = false;
    s.short_press_action = HotkeyPressAction::VoiceInput;
    s.long_press_action = HotkeyPressAction::VoiceAssistant;
  }
  // Wake the hook thread so that no stopped monitor leaves a thread behind.
  if (monitor.hook_) monitor.hook_->wake();
  join_unless_self(monitor.hook_thread_);
  join_unless_self(monitor.poll_thread_);
  monitor.hook_.reset();
}

}  // namespace orvane::input
