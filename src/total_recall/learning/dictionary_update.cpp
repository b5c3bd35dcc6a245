#include "total_recall/learning/dictionary_update.h"

#include <optional>

#include "core/text.h"
#include "total_recall/learning/sensitive_text.h"

namespace orvane::total_recall::learning {

namespace dictionary_update {

// The lines of `text` split at "\n", each keeping a "\r" it had; a final
// line break leaves an empty last line.
std::vector<std::string> split_keeping_bytes(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

bool is_heading(std::string_view line) { return dictionary_heading_text(line).has_value(); }

// Where a section for `today` belongs: before the first heading of an older
// date or of the undated section.
std::optional<std::size_t> older_section_start(const std::vector<std::string>& lines, std::string_view today) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto heading = dictionary_heading_text(lines[i]);
    if (!heading) continue;
    if (*heading == kUndatedHeading || (is_dictionary_date(*heading) && *heading < today)) return i;
  }
  return std::nullopt;
}

}  // namespace dictionary_update

using namespace dictionary_update;

std::string without_learned_secrets(std::string_view text, const std::unordered_set<std::string>& learned) {
  if (learned.empty() || !some_line_holds_secret_value(text)) return std::string(text);
  std::vector<std::string> lines = split_keeping_bytes(text);
  std::erase_if(lines, [&](const std::string& line) {
    return !is_heading(line) && learned.contains(dictionary_match_form(line)) && holds_secret_value(line);
  });
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
  return joined;
}

std::string insert_learned_rules(std::string_view text, const std::vector<DictionaryRule>& added,
                                 std::string_view today) {
  if (core::is_blank(text)) return render_dictionary_document(added, {}, today);
  if (added.empty()) return std::string(text);
  std::vector<std::string> lines = split_keeping_bytes(text);
  std::vector<std::string> rule_lines;
  for (const DictionaryRule& rule : added) rule_lines.push_back(dictionary_rule_display(rule));

  std::optional<std::size_t> today_heading;
  for (std::size_t i = 0; i < lines.size() && !today_heading; ++i) {
    if (dictionary_heading_text(lines[i]) == std::optional<std::string_view>(today)) today_heading = i;
  }
  std::vector<std::string> block;
  std::size_t at = 0;
  if (today_heading) {
    at = *today_heading + 1;
    while (at < lines.size() && core::is_blank(lines[at]) && at + 1 < lines.size()) ++at;
    if (at == *today_heading + 1) block.emplace_back();
    block.insert(block.end(), rule_lines.begin(), rule_lines.end());
    if (at < lines.size() && is_heading(lines[at])) block.emplace_back();
  } else if (const auto older = older_section_start(lines, today)) {
    at = *older;
    if (at > 0 && !core::is_blank(lines[at - 1])) block.emplace_back();
    block.push_back("# " + std::string(today));
    block.emplace_back();
    block.insert(block.end(), rule_lines.begin(), rule_lines.end());
    block.emplace_back();
  } else {
    // At the end, after one empty line, still ending with a line break.
    if (lines.back().empty()) lines.pop_back();
    if (!core::is_blank(lines.back())) lines.emplace_back();
    lines.push_back("# " + std::string(today));
    lines.emplace_back();
    lines.insert(lines.end(), rule_lines.begin(), rule_lines.end());
    lines.emplace_back();
    at = lines.size();
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
  return joined;
}

}  // namespace orvane::total_recall::learning
