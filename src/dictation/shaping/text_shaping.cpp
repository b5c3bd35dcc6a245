#include "dictation/shaping/text_shaping.h"

#include "config/app_config.h"
#include "core/text.h"
#include "dictation/log_target.h"
#include "dictation/shaping/traditional_chinese.h"
#include "log/log.h"
#include "recording/text_normalization.h"

namespace orvane::dictation {

UserRulesResult apply_user_rules(const std::string& transcript, const config::AppConfig& config, RulesLog log_as) {
  if (!config.text_normalization_enabled.value_or(false)) return {transcript, std::nullopt};
  const std::string rule_text = config.text_normalization_rules.value_or("");
  if (core::trim_white_space(rule_text).empty()) return {transcript, transcript};

  auto rules = recording::parse_text_normalization_rules(rule_text);
  if (!rules) {
    if (log_as == RulesLog::retry) {
      log::warn(kLogTarget, "[RetryTranscription] Failed to parse normalization rules: {}", rules.error());
    } else {
      log::warn(kLogTarget, "[Text Normalization] Failed to parse rules: {}", rules.error());
    }
    return {transcript, std::nullopt};
  }
  std::string result = recording::apply_text_normalization_rules(*rules, transcript);
  if (result != transcript) {
    if (log_as == RulesLog::retry) {
      log::info(kLogTarget, "[RetryTranscription] Normalization applied: {} rules, {} -> {} chars", rules->size(),
                core::count_chars(transcript), core::count_chars(result));
    } else {
      log::info(kLogTarget, "[Text Normalization] Applied {} rules: {} chars -> {} chars", rules->size(),
                core::count_chars(transcript), core::count_chars(result));
    }
  } else if (log_as == RulesLog::dictation) {
    log::info(kLogTarget, "[Text Normalization] {} rules checked, no changes needed", rules->size());
  }
  return {result, result};
}

std::string shape_output(std::string text, const config::AppConfig& config) {
  text = recording::apply_builtin_text_normalization(std::move(text));
  text = recording::strip_trailing_period(config, std::move(text));
  return to_traditional_chinese_if_locale(std::move(text), config.language);
}

}  // namespace orvane::dictation
