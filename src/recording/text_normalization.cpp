/*
 * Rewrites text through an ordered list of regular-expression rules and strips trailing full
 * stops. Rules come either from a text parsed line by line or from a small table compiled on first
 * use, and both kinds end up as a compiled pattern with a ready replacement. Each rule works on
 * the output of the one before it, so the order of the rules can change the result. Parsing stops
 * at the first bad line and returns no partial list.
 */
#include "recording/text_normalization.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "config/app_config.h"
#include "core/text.h"
#include "log/log.h"
#include "recording/log_target.h"
#include "recording/user_regex.h"

namespace orvane::recording {
namespace {

// "\n", "\r", "\t", "\s" and "\\" stand for what trimming or one line cannot
// hold; any other backslash is kept as written.
std::string unescape_replacement(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[i + 1]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 's': out += ' '; break;
      case '\\': out += '\\'; break;
      default:
        out += '\\';
        out += text[i + 1];
        break;
    }
    // Steps over the escaped character too: in backslash, backslash, "n" the first two give one
    // backslash and the "n" stays a letter.
    ++i;
  }
  return out;
}

const std::vector<TextNormalizationRule>& builtin_rules() {
  // Built once, on the first call; C++ makes that initialisation thread-safe, and the list is only
  // read afterwards.
  static const std::vector<TextNormalizationRule> rules = [] {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 3> table{{
        {R"([Cc]loud\s+[Cc]ode)", "Claude Code"},
        {R"([Oo]pen\s+[Cc]loud)", "Openclaw"},
        {R"(点\s*[Mm][Dd])", ".md"},
    }};
    std::vector<TextNormalizationRule> compiled;
    for (const auto& [pattern, replacement] : table) {
      // A pattern that does not compile is left out and the other rules still apply.
      if (auto regex = CompiledPattern::compile(pattern)) {
        compiled.push_back({std::move(*regex), std::string(replacement)});
      }
    }
    return compiled;
  }();
  return rules;
}

}  // namespace

Result<std::vector<TextNormalizationRule>> parse_text_normalization_rules(std::string_view rule_text) {
  std::vector<TextNormalizationRule> rules;
  std::size_t line_number = 0;
  std::size_t start = 0;
  // "<=" lets a text ending in a newline yield one last empty line, which is skipped. At the end
  // of the text `end` is the size, so `start` becomes size + 1 and the loop stops.
  while (start <= rule_text.size()) {
    const std::size_t end = std::min(rule_text.find('\n', start), rule_text.size());
    std::string_view line = rule_text.substr(start, end - start);
    start = end + 1;
    // Counted before blank lines and comments are skipped, so the number in a message is the
    // line's place in the whole text.
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = core::trim_white_space(line);
    if (line.empty() || line.front() == '#') continue;

    // The first arrow splits the line: "a => b => c" has the pattern "a" and the replacement "b =>
    // c".
    const std::size_t arrow = line.find("=>");
    if (arrow == std::string_view::npos) {
      return std::unexpected(fmt::format("第 {} 行格式错误，应为: pattern => replacement", line_number));
    }
    const std::string_view pattern = core::trim_white_space(line.substr(0, arrow));
    const std::string_view replacement = core::trim_white_space(line.substr(arrow + 2));
    auto regex = CompiledPattern::compile(pattern);
    if (!regex) return std::unexpected(fmt::format("第 {} 行正则表达式错误: {}", line_number, regex.error()));
    // Unescaping comes after trimming, so a space written as "\s" at either end of the replacement
    // survives.
    rules.push_back({std::move(*regex), unescape_replacement(replacement)});
  }
  if (rules.empty()) return std::unexpected(std::string("没有找到有效的替换规则"));
  return rules;
}

std::string apply_text_normalization_rules(const std::vector<TextNormalizationRule>& rules, std::string text) {
  for (const auto& rule : rules) text = rule.pattern->replace_all(text, rule.replacement);
  return text;
}

std::string apply_builtin_text_normalization(std::string text) {
  const auto& rules = builtin_rules();
  if (rules.empty()) return text;
  const std::size_t input_chars = core::count_chars(text);
  int applied = 0;
  for (const auto& rule : rules) {
    std::string next = rule.pattern->replace_all(text, rule.replacement);
    // Counts rules that changed the text, not matches; a match replaced by itself does not count.
    if (next != text) ++applied;
    text = std::move(next);
  }
  if (applied >= 1) {
    log::info(kLogTarget, "[TextNorm] Built-in: applied {} rule(s), {} -> {} chars", applied, input_chars,
              core::count_chars(text));
  }
  return text;
}

std::string strip_trailing_period(const config::AppConfig& config, std::string text) {
  if (!config.remove_trailing_period.value_or(false)) return text;
  while (true) {
    if (text.ends_with(".")) {
      text.pop_back();
    } else if (text.ends_with("。")) {
      // This full stop takes several bytes, so it is cut off whole. The loop handles mixed
      // endings: "ok。." loses "." first, then "。".
      text.resize(text.size() - std::string_view("。").size());
    } else {
      return text;
    }
  }
}

}  // namespace orvane::recording
