#pragma once
// Synthetic key input. A SyntheticKeyboard inserts a batch of key strokes in
// one go and says how many went in (the desktop may refuse some); the
// functions below build the batches the system sends and word the failures.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/result.h"

namespace orvane::input {

struct SyntheticKeyStroke {
  std::uint32_t vk;  // Windows virtual-key code; the backend maps it to its own key
  bool down;
};

class SyntheticKeyboard {
 public:
  virtual ~SyntheticKeyboard() = default;
  // Any thread. Inserts the strokes in order; returns how many were inserted.
  // Strokes it inserts carry the desktop's injected mark and are recognised
  // by this process's own keyboard hook as its own.
  virtual std::size_t send(std::span<const SyntheticKeyStroke> strokes) = 0;
};

// The key pressed and released in one batch.
Result<void> send_key_event(SyntheticKeyboard& keyboard, std::uint16_t vk);
// Modifiers pressed in order, the key pressed and released, modifiers
// released in reverse order, all in one batch.
Result<void> send_key_combo(SyntheticKeyboard& keyboard, std::span<const std::uint32_t> modifiers,
                            std::uint32_t vk);
// A combination text such as "cmd+v": parts split on "+", every part but the
// last a modifier name, the last a key name.
Result<void> send_hotkey_combo(SyntheticKeyboard& keyboard, std::string_view text);

}  // namespace orvane::input
