/*
 * Translates between fixed configuration texts and enum values by comparison or array lookup. The
 * functions share no state, and the returned views point at string literals, so they stay valid
 * for the whole run.
 */
#include "config/name_tables.h"

#include <array>

namespace orvane::config {

bool is_assistant_trigger_source(std::string_view trigger_source) {
  static constexpr std::array<std::string_view, 5> kAssistantSources{
      "mouse_toggle_assistant", "keyboard_toggle_assistant", "mouse_presshold_assistant",
      "keyboard_presshold_assistant", "keyboard_freemode_presshold"};
  for (std::string_view source : kAssistantSources) {
    if (source == trigger_source) return true;
  }
  return false;
}

VoiceInputOrganizeLevel parse_organize_level(const std::optional<std::string>& level) {
  // An absent level equals no text, so it fails both comparisons and ends at light.
  if (level == "raw") return VoiceInputOrganizeLevel::raw;
  if (level == "strong") return VoiceInputOrganizeLevel::strong;
  return VoiceInputOrganizeLevel::light;
}

std::string_view organize_level_name(VoiceInputOrganizeLevel level) {
  // Indexed by the enumerator's value, so the order must follow the enum: light is 1 and yields
  // kNames[1].
  static constexpr std::array<std::string_view, 3> kNames{"raw", "light", "strong"};
  return kNames[static_cast<std::size_t>(level)];
}

std::string_view asr_provider_kind_id(AsrProviderKind kind) {
  // Must keep the order of AsrProviderKind: custom is 5 and yields "custom_asr".
  static constexpr std::array<std::string_view, 10> kIds{
      "orvane_member", "volcengine", "aliyun_qwen", "stepfun", "mimo",
      "custom_asr",    "soniox",     "elevenlabs",  "openai_realtime", "local"};
  return kIds[static_cast<std::size_t>(kind)];
}

}  // namespace orvane::config
