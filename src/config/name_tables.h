#pragma once
// Small fixed tables between configuration texts and the values their users
// work with. Texts are compared byte for byte, case included, untrimmed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::config {

// True for the trigger sources that start the voice assistant instead of
// dictation: the four "..._assistant" sources and "keyboard_freemode_presshold".
bool is_assistant_trigger_source(std::string_view trigger_source);

// How strongly dictated text is organised (`voice_input_organize_level`).
enum class VoiceInputOrganizeLevel : std::uint8_t { raw, light, strong };

// Exactly "raw" or "strong" select those levels; absent and every other text is light.
VoiceInputOrganizeLevel parse_organize_level(const std::optional<std::string>& level);
// "raw", "light" or "strong": the level's word, as the account's services take it.
std::string_view organize_level_name(VoiceInputOrganizeLevel level);

// The speech provider kind the provider check resolves a configured id to.
enum class AsrProviderKind : std::uint8_t {
  orvane_member,
  volcengine,
  aliyun_qwen,
  stepfun,
  mimo,
  custom,  // every custom speech provider, whatever its id
  soniox,
  elevenlabs,
  openai_realtime,
  local,
};

// The id that names the kind in log lines ("custom_asr" for any custom provider).
std::string_view asr_provider_kind_id(AsrProviderKind kind);

}  // namespace orvane::config
