#include "config/asr/speech_settings_rules.h"

#include <array>

#include "config/asr/asr_config.h"
#include "config/asr/services/member_asr_config.h"
#include "config/asr/services/mimo_asr_config.h"
#include "config/asr/services/volcengine_asr_config.h"

namespace orvane::config {

namespace speech_settings_table {

const std::array kRules{
    SpeechSettingsRule{.id = "local",
                       .enabled = [](const AsrConfig& asr) -> std::optional<bool> { return asr.local_enabled; },
                       .credential = SpeechCredential::none},
    SpeechSettingsRule{
        .id = "local_parakeet",
        .enabled = [](const AsrConfig& asr) -> std::optional<bool> { return asr.local_parakeet_enabled; },
        .credential = SpeechCredential::none},
    SpeechSettingsRule{.id = "aliyun_qwen",
                       .enabled = [](const AsrConfig& asr) { return asr.aliyun.enabled; },
                       .section = "asr.aliyun"},
    SpeechSettingsRule{.id = "volcengine",
                       .enabled = [](const AsrConfig& asr) { return asr.volcengine->enabled; },
                       .direct_route = true},
    SpeechSettingsRule{.id = "stepfun",
                       .enabled = [](const AsrConfig& asr) { return asr.stepfun.enabled; },
                       .direct_route = true},
    SpeechSettingsRule{
        .id = "mimo", .enabled = [](const AsrConfig& asr) { return asr.mimo->enabled; }, .direct_route = true},
    SpeechSettingsRule{.id = "soniox", .enabled = [](const AsrConfig& asr) { return asr.soniox.enabled; }},
    SpeechSettingsRule{.id = "elevenlabs", .enabled = [](const AsrConfig& asr) { return asr.elevenlabs.enabled; }},
    SpeechSettingsRule{.id = "openai_realtime",
                       .enabled = [](const AsrConfig& asr) { return asr.openai_realtime.enabled; }},
    SpeechSettingsRule{.id = "orvane_member",
                       .enabled = [](const AsrConfig& asr) { return asr.orvane_member->enabled; },
                       .credential = SpeechCredential::login_token,
                       .direct_route = true,
                       .member_service = true},
    SpeechSettingsRule{.id = "kestova_member",
                       .enabled = [](const AsrConfig& asr) { return asr.kestova_member->enabled; },
                       .credential = SpeechCredential::login_token},
};

// The rules registered for a while.
core::RegisteredEntries<SpeechSettingsRule> registered;

}  // namespace speech_settings_table

const SpeechSettingsRule* find_speech_settings_rule(std::string_view id) {
  for (const SpeechSettingsRule& rule : speech_settings_table::kRules)
    if (rule.id == id) return &rule;
  return speech_settings_table::registered.find([id](const SpeechSettingsRule& rule) { return rule.id == id; });
}

SpeechSettingsRuleRegistration::SpeechSettingsRuleRegistration(const SpeechSettingsRule& rule)
    : rule_(speech_settings_table::registered, rule) {}

}  // namespace orvane::config
