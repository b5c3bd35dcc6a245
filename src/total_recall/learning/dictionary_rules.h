#pragma once
// The user dictionary ("memory/dictionary.md") as learning reads, tests and
// writes it: a rule is a term or a correction "from → to", grouped under
// "# YYYY-MM-DD" headings. Every "contains" test of the vetting compares
// match forms. Pure text functions, but for the read of the document.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace orvane::total_recall::learning {

struct DictionaryRule {
  std::string from;               // the term itself, or the writing to correct
  std::optional<std::string> to;  // the right writing; absent for a term
  bool is_replacement() const { return to.has_value(); }
  bool operator==(const DictionaryRule&) const = default;
};

struct DatedDictionaryRule {
  DictionaryRule rule;
  std::optional<std::string> date;  // the heading's date as written; absent: not dated
  bool operator==(const DatedDictionaryRule&) const = default;
};

inline constexpr std::string_view kUndatedHeading = "未记录时间";
inline constexpr std::string_view kRejectedInvalidDictionaryBody = "rejected_invalid_dictionary_body";
inline constexpr std::string_view kRejectedNotCorrectionRule = "rejected_not_correction_rule";

// A term as written; a replacement "from → to".
std::string dictionary_rule_display(const DictionaryRule& rule);
// The display text without white space and the separators "，。；、,.;:：",
// lower-cased: rules with equal keys are one rule.
std::string dictionary_entry_key(const DictionaryRule& rule);

// Only the letters and numbers of `text`, lower-cased.
std::string dictionary_match_form(std::string_view text);
// `text` without the punctuation and quotes that wrap a term, at either end.
std::string_view trim_learning_punctuation(std::string_view text);

// The heading's date when `heading` (without its "#" run, trimmed) is a
// calendar date in "%Y-%m-%d" form.
bool is_dictionary_date(std::string_view heading);
// The text of a heading line after its "#" run, trimmed; nothing for other lines.
std::optional<std::string_view> dictionary_heading_text(std::string_view line);

// The rules in document order, the first of each key with its section's date.
// Strict: the first line that is no rule fails with its status (one of the
// two rejection texts above); lenient: such lines are skipped, never fails.
Result<std::vector<DatedDictionaryRule>> parse_dictionary_entries(std::string_view text, bool strict);

// The layout learning writes for a new or empty dictionary: a section per
// date (newest first, `today` for rules the current document does not date),
// "# 未记录时间" last, one "\n" at the end; "" for no rules.
std::string render_dictionary_document(const std::vector<DictionaryRule>& rules,
                                       const std::vector<DatedDictionaryRule>& current, std::string_view today);

std::optional<std::string> parse_dictionary_term(std::string_view text);
bool is_valid_dictionary_term(std::string_view text);
// The two sides of a correction rule ("→", "->", "=>", or a verbal marker such as "改成").
std::optional<std::pair<std::string, std::string>> parse_correction_rule(std::string_view text);
bool looks_like_instruction(std::string_view text);

// The body of the learning agent's `read_memory_document`: the dictionary's
// text with a secret's value masked (outgoing_text), "dictionary.md 为空。"
// when it is missing or blank. Blocking.
Result<std::string> read_dictionary_for_learning(const std::filesystem::path& config_dir,
                                                 std::string_view document_name);

}  // namespace orvane::total_recall::learning
