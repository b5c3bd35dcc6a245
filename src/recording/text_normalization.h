#pragma once
// The small text transformations every recognised text passes before it is
// corrected, pasted and stored: the user's replacement rules, the built-in
// rules and the removal of trailing full stops. Pure functions; any thread.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::config {
struct AppConfig;
}

namespace orvane::recording {

class CompiledPattern;

// One "pattern => replacement" line: a compiled regular expression and its
// replacement text, already unescaped ("$1", "${name}" and "$$" are expanded
// per match).
struct TextNormalizationRule {
  std::shared_ptr<const CompiledPattern> pattern;
  std::string replacement;
};

// Parses a rule text, one rule a line ("#" starts a comment). The first bad
// line ends the parse with its message, e.g. "第 3 行正则表达式错误: ...".
Result<std::vector<TextNormalizationRule>> parse_text_normalization_rules(std::string_view rule_text);

// Applies the rules in order; each replaces every non-overlapping match in
// the result of the rule before it.
std::string apply_text_normalization_rules(const std::vector<TextNormalizationRule>& rules, std::string text);

// The fixed built-in rules (product names that recognisers tend to mishear).
std::string apply_builtin_text_normalization(std::string text);

// Removes every trailing "." and "。" when `remove_trailing_period` is on.
std::string strip_trailing_period(const config::AppConfig& config, std::string text);

}  // namespace orvane::recording
