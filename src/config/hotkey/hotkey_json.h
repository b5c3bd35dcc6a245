#pragma once
// The JSON form of the hotkey settings: the twelve keys flattened into the root
// of config.json, key combinations, key names and the two press enumerations.
#include <tuple>

#include "config/hotkey/hotkey_config.h"
#include "json/record.h"

namespace orvane::json {

// A key is its name, or an object whose single member is the name with a unit
// value: null, or (for keys only) an empty object.
template <>
struct Codec<config::KeySpec> {
  static config::KeySpec read(Source& source);
  static void write(Sink& sink, config::KeySpec key) { sink.string(config::key_name(key)); }
  static std::string typescript(TypeScriptDeclarations&) { return "string"; }  // written as its name
};

template <>
struct EnumTraits<config::HotkeyPressMode> {
  using M = config::HotkeyPressMode;
  static constexpr std::pair<M, std::string_view> variants[] = {
      {M::ShortPressRecord, config::press_mode_name(M::ShortPressRecord)},
      {M::LongPressRecord, config::press_mode_name(M::LongPressRecord)},
  };
};

template <>
struct EnumTraits<config::HotkeyPressAction> {
  using A = config::HotkeyPressAction;
  static constexpr std::pair<A, std::string_view> variants[] = {
      {A::VoiceInput, config::press_action_name(A::VoiceInput)},
      {A::VoiceAssistant, config::press_action_name(A::VoiceAssistant)},
      {A::None, config::press_action_name(A::None)},
  };
};

template <>
struct RecordTraits<config::HotkeyCombo> {
  using R = config::HotkeyCombo;
  static constexpr std::string_view name = "HotkeyCombo";
  static constexpr auto fields = std::tuple{
      field("keys", &R::keys),
      field("block_keys", &R::block_keys, defaulted(true)),
  };
};

// Every key is always written; unset values as null.
template <>
struct RecordTraits<config::HotkeyConfig> {
  using R = config::HotkeyConfig;
  static constexpr std::string_view name = "HotkeyConfig";
  static constexpr auto fields = std::tuple{
      field("hotkey", &R::hotkey, defaulted("Alt+Space")),
      field("recording_hotkey", &R::recording_hotkey),
      field("freemode_hotkey", &R::freemode_hotkey),
      field("macos_recording_key", &R::macos_recording_key),
      field("windows_recording_key", &R::windows_recording_key),
      field("macos_freemode_key", &R::macos_freemode_key),
      field("windows_freemode_key", &R::windows_freemode_key),
      field("unified_hotkey_mode", &R::unified_hotkey_mode),
      field("unified_hotkey", &R::unified_hotkey),
      field("short_press_action", &R::short_press_action),
      field("long_press_action", &R::long_press_action),
      field("esc_cancel_enabled", &R::esc_cancel_enabled),
  };
};

}  // namespace orvane::json
