/*
 * Turns dictionary text into rules and rules back into text, and gives the learning model a masked
 * copy of the file. Parsing goes line by line: headings set the current date, while other lines
 * lose their list markers and are tried first as a correction, then as a term. Both routes pass
 * through the same term check, so each side of a correction meets the limits of a plain term. The
 * entry key decides in parsing and in rendering whether two rules are the same. Apart from the one
 * file read, the functions keep no state between calls.
 */
#include "total_recall/learning/dictionary_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "total_recall/learning/outgoing_text.h"
#include "total_recall/learning/sensitive_text.h"

namespace orvane::total_recall::learning {

namespace dictionary_rules {

// Written between the two sides of a correction; its "→" must stay one of kSeparators, or written
// corrections no longer read back as corrections.
constexpr std::string_view kArrow = " → ";
constexpr std::string_view kEmptyDictionary = "dictionary.md 为空。";

constexpr std::array<std::u32string_view, 9> kKeySeparators = {U"，", U"。", U"；", U"、", U",", U".", U";", U":", U"："};
constexpr std::array<std::string_view, 22> kTermPunctuation = {"：", ":", "，", ",", "。", "；", ";", "、",
                                                               "（", "）", "(", ")", "[", "]", "【", "】",
                                                               "<", ">", "《", "》", "\"", "'"};
constexpr std::string_view kBackquote = "`";
// Tried in this order over the whole text, so "a => b → c" splits at "→" although "=>" stands
// further left.
constexpr std::array<std::string_view, 3> kSeparators = {"→", "->", "=>"};
constexpr std::array<std::string_view, 7> kVerbalMarkers = {"修正为", "改成", "纠正为", "替换为",
                                                            "应写作", "识别成", "识别为"};
constexpr std::array<std::string_view, 3> kLeadingFillers = {"用户把", "把", "将"};
constexpr std::array<std::string_view, 9> kInstructionPhrases = {"帮我",     "请你",     "总结",
                                                                 "写到",     "改成这样", "这个问题",
                                                                 "这个功能", "这段时间", "已经完成"};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Removes a run of adjacent markers, then the blanks after it: "** Rust" gives "Rust". A blank
// ends the run, so "- - a" keeps its second hyphen. "•" takes several bytes in UTF-8 and is
// therefore matched as a string. The result is a view into `line` and may be empty.
std::string_view strip_leading_list_markers(std::string_view line) {
  while (!line.empty()) {
    if (line.front() == '*' || line.front() == '-') {
      line.remove_prefix(1);
    } else if (line.starts_with("•")) {
      line.remove_prefix(std::string_view("•").size());
    } else {
      break;
    }
  }
  return core::trim_white_space(line);
}

// Splits at "\n", dropping a "\r" before it.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // `<=` lets a text that ends in "\n", or an empty text, still yield a last empty line; the
  // parser skips it.
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Counts runs between white space, so a Chinese sentence written without blanks is one word.
int word_count(std::string_view text) {
  int words = 0;
  bool in_word = false;
  for (const char32_t c : core::decode_chars(text)) {
    const bool blank = core::is_white_space(c);
    if (!blank && !in_word) ++words;
    in_word = !blank;
  }
  return words;
}

bool has_white_space(std::string_view text) {
  const std::u32string chars = core::decode_chars(text);
  return std::any_of(chars.begin(), chars.end(), [](char32_t c) { return core::is_white_space(c); });
}

}  // namespace dictionary_rules

using namespace dictionary_rules;

std::string dictionary_rule_display(const DictionaryRule& rule) {
  return rule.to ? rule.from + std::string(kArrow) + *rule.to : rule.from;
}

// Built on the display text, so the arrow stays in the key: the correction "a → b" gives "a→b" and
// never equals the term "ab". "Node.js" and "nodejs" share the key "nodejs". Parsing and rendering
// both look rules up by this key, so a change here alters which rules merge and which dates are
// found again.
std::string dictionary_entry_key(const DictionaryRule& rule) {
  std::string kept;
  for (const char32_t c : core::decode_chars(dictionary_rule_display(rule))) {
    if (core::is_white_space(c)) continue;
    const std::u32string_view one(&c, 1);
    if (std::find(kKeySeparators.begin(), kKeySeparators.end(), one) != kKeySeparators.end()) continue;
    core::append_utf8(kept, c);
  }
  return core::unicode_lower(kept);
}

std::string dictionary_match_form(std::string_view text) {
  std::string kept;
  for (const char32_t c : core::decode_chars(text)) {
    if (core::is_alphanumeric(c)) core::append_utf8(kept, c);
  }
  return core::unicode_lower(kept);
}

// Peels one mark per pass until none matches, front first and then back, so nested wrappers go
// too: "（《Rust》）" gives "Rust". Marks inside the term stay, and a text made only of marks becomes
// empty. The result is a view into the caller's text, which must outlive it.
std::string_view trim_learning_punctuation(std::string_view text) {
  const auto strip_one = [&](bool front) {
    const auto matches = [&](std::string_view mark) { return front ? text.starts_with(mark) : text.ends_with(mark); };
    for (const std::string_view mark : kTermPunctuation) {
      if (matches(mark)) {
        front ? text.remove_prefix(mark.size()) : text.remove_suffix(mark.size());
        return true;
      }
    }
    if (matches(kBackquote)) {
      front ? text.remove_prefix(1) : text.remove_suffix(1);
      return true;
    }
    return false;
  };
  while (strip_one(true)) {
  }
  while (strip_one(false)) {
  }
  return text;
}

bool is_dictionary_date(std::string_view heading) {
  // Year, month and day as digits between hyphens, and a day the calendar has.
  int parts[3] = {};
  std::string_view rest = heading;
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? rest.find('-') : rest.size();
    // An empty part fails here, as does a heading with fewer than two hyphens; extra hyphens land
    // in the day part and fail the digit test.
    if (end == std::string_view::npos || end == 0) return false;
    const std::string_view digits = rest.substr(0, end);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos || digits.size() > (i == 0 ? 4u : 2u))
      return false;
    // The result needs no check: one to four digits always parse and fit an int.
    std::from_chars(digits.data(), digits.data() + digits.size(), parts[i]);
    rest.remove_prefix(i < 2 ? end + 1 : end);
  }
  // The loop only caps the year at four digits; this asks for exactly four. Month and day may have
  // one digit, so "2025-1-5" passes, while "2025-02-30" fails the calendar test below.
  if (heading.substr(0, heading.find('-')).size() != 4) return false;
  using namespace std::chrono;
  return year_month_day(year(parts[0]), month(static_cast<unsigned>(parts[1])), day(static_cast<unsigned>(parts[2])))
      .ok();
}

std::optional<std::string_view> dictionary_heading_text(std::string_view line) {
  line = core::trim_white_space(line);
  if (!line.starts_with('#')) return std::nullopt;
  // For a line of "#" alone the search returns npos; `min` turns that into the full length, which
  // leaves an empty heading.
  line.remove_prefix(std::min(line.find_first_not_of('#'), line.size()));
  return core::trim_white_space(line);
}

Result<std::vector<DatedDictionaryRule>> parse_dictionary_entries(std::string_view text, bool strict) {
  std::vector<DatedDictionaryRule> rules;
  std::unordered_set<std::string> keys;
  std::optional<std::string> date;
  for (std::string_view line : split_lines(text)) {
    line = core::trim_white_space(line);
    // Headings are tested before list markers are stripped. A heading that is neither a date nor
    // the undated one is skipped even in strict mode and leaves the date as it was, so the rules
    // below it still belong to the earlier section.
    if (const auto heading = dictionary_heading_text(line)) {
      if (*heading == kUndatedHeading) {
        date.reset();
      } else if (is_dictionary_date(*heading)) {
        date = std::string(*heading);
      }
      continue;
    }
    if (line.empty()) continue;
    line = strip_leading_list_markers(line);
    if (line.empty()) continue;
    DictionaryRule rule;
    // The correction goes first because a line such as "a → b" could also pass as a plain term.
    if (auto correction = parse_correction_rule(line)) {
      // Exact comparison: "github → GitHub" changes only the case and is still a rule.
      if (correction->first == correction->second) {
        if (strict) return fail(std::string(kRejectedNotCorrectionRule));
        continue;
      }
      rule = {std::move(correction->first), std::move(correction->second)};
    } else {
      auto term = parse_dictionary_term(line);
      if (!term || looks_like_instruction(*term)) {
        if (strict) return fail(std::string(kRejectedInvalidDictionaryBody));
        continue;
      }
      rule = {std::move(*term), std::nullopt};
    }
    // Keys are shared by all sections, so a later duplicate is dropped along with its date, and
    // strict mode does not fail on it.
    if (!keys.insert(dictionary_entry_key(rule)).second) continue;
    rules.push_back({std::move(rule), date});
  }
  return rules;
}

// Lines within a section follow the order of `rules`; `current` only supplies dates. Two sections
// come out as "# 2025-01-02", blank line, rules, blank line, "# 未记录时间", blank line, rules.
// parse_dictionary_entries reads this layout back with the same dates.
std::string render_dictionary_document(const std::vector<DictionaryRule>& rules,
                                       const std::vector<DatedDictionaryRule>& current, std::string_view today) {
  if (rules.empty()) return {};
  std::unordered_map<std::string, std::optional<std::string>> dates;
  for (const DatedDictionaryRule& dated : current) dates.emplace(dictionary_entry_key(dated.rule), dated.date);
  // Keys compare as text in descending order, which puts "2025-02-01" ahead of "2025-01-31".
  std::map<std::string, std::vector<std::string>, std::greater<>> dated_sections;
  std::vector<std::string> undated;
  for (const DictionaryRule& rule : rules) {
    const auto found = dates.find(dictionary_entry_key(rule));
    // Two kinds of missing date must stay apart: a rule unknown to `current` is new and gets
    // `today`, while a known rule without a date stays undated.
    const std::optional<std::string> date = found == dates.end() ? std::optional<std::string>(today) : found->second;
    (date ? dated_sections[*date] : undated).push_back(dictionary_rule_display(rule));
  }
  std::vector<std::string> sections;
  const auto section = [](std::string_view heading, const std::vector<std::string>& lines) {
    std::string text = "# " + std::string(heading) + "\n\n";
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
  };
  for (const auto& [date, lines] : dated_sections) sections.push_back(section(date, lines));
  if (!undated.empty()) sections.push_back(section(kUndatedHeading, undated));
  std::string document;
  for (std::size_t i = 0; i < sections.size(); ++i) document += (i ? "\n\n" : "") + sections[i];
  return document + "\n";
}

// The second trim is needed because removing wrappers can expose blanks: "( Rust )" becomes " Rust
// " and then "Rust". Validation sees the stripped text, so "Rust。" is accepted as "Rust", though
// is_valid_dictionary_term alone refuses it.
std::optional<std::string> parse_dictionary_term(std::string_view text) {
  const std::string_view term = core::trim_white_space(trim_learning_punctuation(core::trim_white_space(text)));
  if (!is_valid_dictionary_term(term)) return std::nullopt;
  return std::string(term);
}

bool is_valid_dictionary_term(std::string_view text) {
  text = core::trim_white_space(text);
  // Counted in characters, not bytes, so Chinese terms get the same room as Latin ones.
  if (text.empty() || core::count_chars(text) > 40) return false;
  if (contains(text, "\n") || contains(text, "\r")) return false;
  // Inside a term these point to a URL or a sentence. The ASCII comma and period are allowed,
  // which lets "Node.js" through.
  for (const std::string_view banned : {"://", "，", "。", "；"}) {
    if (contains(text, banned)) return false;
  }
  return !contains_sensitive_text(text);
}

// Verbal markers count only when no arrow is found. "用户把阿花改成阿华" splits at "改成", loses the filler
// "用户把" and gives "阿花" and "阿华". Fillers are not removed from an arrow rule. Either side failing
// the term check yields nothing; equal sides are returned, and the parser rejects them.
std::optional<std::pair<std::string, std::string>> parse_correction_rule(std::string_view text) {
  std::string_view from;
  std::string_view to;
  bool found = false;
  for (const std::string_view separator : kSeparators) {
    if (const std::size_t at = text.find(separator); at != std::string_view::npos) {
      from = text.substr(0, at);
      to = text.substr(at + separator.size());
      found = true;
      break;
    }
  }
  if (!found) {
    for (const std::string_view marker : kVerbalMarkers) {
      if (const std::size_t at = text.find(marker); at != std::string_view::npos) {
        from = core::trim_white_space(text.substr(0, at));
        for (const std::string_view filler : kLeadingFillers) {
          while (from.starts_with(filler)) from.remove_prefix(filler.size());
        }
        from = core::trim_white_space(from);
        to = core::trim_white_space(text.substr(at + marker.size()));
        found = true;
        break;
      }
    }
  }
  if (!found) return std::nullopt;
  auto from_term = parse_dictionary_term(from);
  auto to_term = parse_dictionary_term(to);
  if (!from_term || !to_term) return std::nullopt;
  return std::pair{std::move(*from_term), std::move(*to_term)};
}

// Separates requests from terms by shape, then by wording: over 24 characters with white space,
// more than four words, or a known phrase. Phrases are compared in match form, so blanks or
// punctuation inside "帮，我" do not hide it.
bool looks_like_instruction(std::string_view text) {
  text = core::trim_white_space(text);
  if (core::count_chars(text) > 24 && has_white_space(text)) return true;
  if (word_count(text) > 4) return true;
  const std::string match = dictionary_match_form(text);
  return std::any_of(kInstructionPhrases.begin(), kInstructionPhrases.end(),
                     [&](std::string_view phrase) { return contains(match, dictionary_match_form(phrase)); });
}

Result<std::string> read_dictionary_for_learning(const std::filesystem::path& config_dir,
                                                 std::string_view document_name) {
  if (document_name != "dictionary") return fail("Unknown memory document: " + std::string(document_name));
  const std::filesystem::path path = config_dir / "memory" / "dictionary.md";
  auto bytes = core::read_file_bytes(path);
  // Only a missing file counts as empty; other read errors and invalid UTF-8 fail, so the model is
  // not told that an unreadable dictionary is empty.
  if (!bytes && core::is_not_found(bytes.error())) return std::string(kEmptyDictionary);
  if (!bytes) return fail("Failed to read dictionary.md: " + core::system_error_text(bytes.error()));
  auto text = core::checked_utf8(*bytes);
  if (!text) return fail("Failed to read dictionary.md: " + text.error());
  // The learning model reads it in its prompt: a secret's value stays here.
  std::string kept = outgoing_dictionary(*text);
  // Tested after masking, so a text that masking leaves blank also gives the empty message.
  if (core::is_blank(kept)) return std::string(kEmptyDictionary);
  return kept;
}

}  // namespace orvane::total_recall::learning
