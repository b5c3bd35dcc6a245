#include "config/hotkey/hotkey_combo.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

namespace orvane::config {
namespace {

// Combinations Windows keeps for itself, as sets of key labels; the side of a
// modifier and the order of the keys do not matter.
const std::vector<std::vector<std::string_view>>& reserved_label_sets() {
  static const std::vector<std::vector<std::string_view>> sets = [] {
    std::vector<std::vector<std::string_view>> all;
    auto with = [&](std::string_view first, std::initializer_list<std::string_view> seconds) {
      for (std::string_view second : seconds) all.push_back({first, second});
    };
    with("Ctrl", {"C", "V", "X", "Z", "Y", "R", "A", "F", "G", "O", "S", "P", "N", "T", "W", "Home",
                  "End", "Backspace", "Delete", "K", "=", "-"});
    all.push_back({"Ctrl", "Alt", "Delete"});
    all.push_back({"Ctrl", "Shift", "Esc"});
    all.push_back({"Ctrl", "Shift", "T"});
    with("Alt", {"Tab", "F4", "←", "→", "PrintScreen"});
    for (std::string_view alone : {"F5", "F11", "Home", "End", "PrintScreen"}) all.push_back({alone});
    with("Win", {"E", "R", "L", "D", "Tab", "I", "S", "X", "P", "Q", "U", "B", "↑", "↓"});
    for (auto& set : all) std::ranges::sort(set);
    return all;
  }();
  return sets;
}

bool is_letter_or_digit(KeySpec key) {
  return (key >= KeySpec::A && key <= KeySpec::Z) || (key >= KeySpec::Num0 && key <= KeySpec::Num9);
}

bool repeats_a_modifier_family(std::span<const KeySpec> keys) {
  std::array<bool, 6> seen{};
  for (KeySpec key : keys) {
    ModifierFamily family = modifier_family(key);
    if (family == ModifierFamily::none) continue;
    auto& mark = seen[static_cast<std::size_t>(family)];
    if (mark) return true;
    mark = true;
  }
  return false;
}

std::string joined_labels(std::span<const KeySpec> keys) {
  std::string text;
  for (KeySpec key : keys) {
    if (!text.empty()) text += '+';
    text += key_label(key);
  }
  return text;
}

bool is_reserved(std::span<const KeySpec> keys) {
  std::vector<std::string_view> labels;
  for (KeySpec key : keys) labels.push_back(key_label(key));
  std::ranges::sort(labels);
  return std::ranges::find(reserved_label_sets(), labels) != reserved_label_sets().end();
}

}  // namespace

std::optional<std::string> validate_hotkey_combo(std::span<const KeySpec> keys) {
  if (keys.empty()) return "快捷键不能为空";
  if (keys.size() > 3) return "快捷键最多支持 3 个键";
  if (std::ranges::all_of(keys, is_letter_or_digit)) {
    return "快捷键必须包含至少一个修饰键（Ctrl/Shift/Alt/Win）或非字母数字键（如功能键、符号键等）";
  }
  if (keys.size() == 1 && keys[0] == KeySpec::Escape) {
    return "Esc 键被保留用于取消正在运行的 Agent，不能单独作为快捷键";
  }
  if (repeats_a_modifier_family(keys)) return "不能同时使用同一修饰键的左右版本（如 Left Ctrl + Right Ctrl）";
  if (keys.size() == 1 && (keys[0] == KeySpec::LCtrl || keys[0] == KeySpec::LControl)) {
    return "左 Ctrl 是 Windows 系统保留快捷键，无法使用";
  }
  if (is_reserved(keys)) return joined_labels(keys) + " 是 Windows 系统保留快捷键，无法使用";
  return std::nullopt;
}

}  // namespace orvane::config
