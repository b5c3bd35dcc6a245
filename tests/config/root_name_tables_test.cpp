/*
 * Pins the exact spelling that three configuration lookups accept or return: assistant trigger
 * sources, the organize level and the provider kind ids. The tests share no state and call each
 * lookup directly.
 */
#include <gtest/gtest.h>

#include "config/name_tables.h"

namespace orvane::config {
namespace {

TEST(AssistantTriggerSources, ExactlyFiveSourcesStartTheAssistant) {
  for (std::string_view source : {"mouse_toggle_assistant", "keyboard_toggle_assistant", "mouse_presshold_assistant",
                                  "keyboard_presshold_assistant", "keyboard_freemode_presshold"}) {
    EXPECT_TRUE(is_assistant_trigger_source(source)) << source;
  }
  // Near misses: the plain counterparts without the assistant suffix, a capital first letter, a
  // trailing space and the empty text. The match therefore has to be exact.
  for (std::string_view source : {"keyboard_presshold", "keyboard_toggle", "mouse_presshold", "mouse_toggle",
                                  "keyboard_freemode", "Mouse_toggle_assistant", "mouse_toggle_assistant ", ""}) {
    EXPECT_FALSE(is_assistant_trigger_source(source)) << source;
  }
}

TEST(OrganizeLevel, OnlyExactRawAndStrongLeaveLight) {
  using Level = VoiceInputOrganizeLevel;
  // Refused spellings such as `RAW` and `strong ` fall back to light instead of failing.
  const struct {
    std::optional<std::string> text;
    Level level;
  } cases[] = {
      {std::nullopt, Level::light}, {"light", Level::light},   {"", Level::light},     {"RAW", Level::light},
      {"strong ", Level::light},    {"raw", Level::raw},       {"strong", Level::strong},
  };
  // An unset text has nothing to print, so `<unset>` stands for it in a failure.
  for (const auto& c : cases) EXPECT_EQ(parse_organize_level(c.text), c.level) << c.text.value_or("<unset>");
}

TEST(AsrProviderKindIds, EveryCustomProviderIsNamedCustomAsr) {
  EXPECT_EQ(asr_provider_kind_id(AsrProviderKind::custom), "custom_asr");
  EXPECT_EQ(asr_provider_kind_id(AsrProviderKind::aliyun_qwen), "aliyun_qwen");
  EXPECT_EQ(asr_provider_kind_id(AsrProviderKind::local), "local");
  EXPECT_EQ(asr_provider_kind_id(AsrProviderKind::orvane_member), "orvane_member");
}

}  // namespace
}  // namespace orvane::config
