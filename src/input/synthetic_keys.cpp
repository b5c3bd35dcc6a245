#include "input/synthetic_keys.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "input/keys.h"

namespace orvane::input {

Result<void> send_key_event(SyntheticKeyboard& keyboard, std::uint16_t vk) {
  const SyntheticKeyStroke strokes[] = {{vk, true}, {vk, false}};
  const std::size_t sent = keyboard.send(strokes);
  if (sent == 2) return {};
  if (sent == 0) return fail(fmt::format("Key input was blocked (vk=0x{:04X})", vk));
  return fail(fmt::format("Key input incomplete: sent {} of {} (vk=0x{:04X})", sent, 2, vk));
}

Result<void> send_key_combo(SyntheticKeyboard& keyboard, std::span<const std::uint32_t> modifiers,
                            std::uint32_t vk) {
  std::vector<SyntheticKeyStroke> strokes;
  strokes.reserve(modifiers.size() * 2 + 2);
  for (std::uint32_t modifier : modifiers) strokes.push_back({modifier, true});
  strokes.push_back({vk, true});
  strokes.push_back({vk, false});
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) strokes.push_back({*it, false});
  const std::size_t sent = keyboard.send(strokes);
  if (sent == strokes.size()) return {};
  if (sent == 0) return fail("Key combo input was blocked");
  return fail(fmt::format("Key combo incomplete: sent {} of {}", sent, strokes.size()));
}

Result<void> send_hotkey_combo(SyntheticKeyboard& keyboard, std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    parts.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (parts.size() == 1) {
    auto vk = key_from_name(parts.front());
    if (!vk) return fail(vk.error());
    return send_key_event(keyboard, static_cast<std::uint16_t>(*vk));
  }
  std::vector<std::uint32_t> modifiers;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto vk = modifier_virtual_key(normalize_modifier_name(parts[i]));
    if (!vk) return fail(vk.error());
    modifiers.push_back(*vk);
  }
  auto vk = key_from_name(parts.back());
  if (!vk) return fail(vk.error());
  return send_key_combo(keyboard, modifiers, *vk);
}

}  // namespace orvane::input
