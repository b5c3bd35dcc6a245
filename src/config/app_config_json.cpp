#include "config/app_config_json.h"

#include <tuple>

#include "config/ai/ai_config_json.h"
#include "config/asr/asr_config_json.h"
#include "config/hotkey/hotkey_json.h"
#include "config/legacy/legacy_ai_correction_keys_json.h"
#include "config/mouse_trigger_json.h"
#include "config/sections/sections_json.h"
#include "json/record.h"

// The JSON form of config.json's root: its 25 own keys with the hotkey settings
// written flat between `language` and `ai`, and the legacy correction keys read
// from old files but never written. Unset values are written as null, except
// `preserve_clipboard`, `chat`, `ui` and `network`, which are left out.
namespace orvane::json {

template <>
struct RecordTraits<config::AppConfig> {
  using R = config::AppConfig;
  static constexpr std::string_view name = "AppConfig";
  static constexpr auto fields = std::tuple{
      field("config_version", &R::config_version, defaulted),
      field("injection_mode", &R::injection_mode, defaulted("paste")),
      field("audio_device", &R::audio_device),
      field("language", &R::language),
      flatten(&R::hotkeys),
      field("ai", &R::ai),
      flatten(&R::legacy_ai_correction, never_write),
      field("text_normalization_enabled", &R::text_normalization_enabled),
      field("text_normalization_rules", &R::text_normalization_rules),
      field("remove_trailing_period", &R::remove_trailing_period),
      field("voice_input_organize_level", &R::voice_input_organize_level),
      field("silent_start", &R::silent_start),
      field("enable_logging", &R::enable_logging),
      field("preserve_clipboard", &R::preserve_clipboard, omit_when_absent),
      field("save_transcription_to_clipboard", &R::save_transcription_to_clipboard),
      field("use_direct_input", &R::use_direct_input),
      field("mute_while_recording", &R::mute_while_recording),
      field("theme", &R::theme),
      field("enable_mouse_trigger", &R::enable_mouse_trigger),
      field("mouse_trigger", &R::mouse_trigger),
      field("asr", &R::asr, defaulted([] { return config::default_asr_config(); })),
      field("test_plan", &R::test_plan),
      field("debug_mode", &R::debug_mode),
      field("chat", &R::chat, omit_when_absent),
      field("auth", &R::auth),
      field("ui", &R::ui, omit_when_absent),
      field("network", &R::network, omit_when_absent),
  };
};

extern template struct RecordCodec<config::AppConfig>;

// The codecs the header declares.
template struct RecordCodec<config::AppConfig>;

}  // namespace orvane::json
