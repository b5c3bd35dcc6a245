/*
 * Turns dictionary text into hotword terms or prompt list items. Both ways split the text into
 * lines and strip each to its entry; the terms then keep just the right side of a replacement,
 * while the list items keep the whole entry. Nothing is stored between calls.
 */
#include "memory/parser/dictionary_text.h"

#include <algorithm>

#include "core/text.h"

namespace orvane::memory {

namespace {

// Lines split at "\n" (a "\r" before it belongs to the break); a final piece
// counts unless it is empty after the last break.
template <class F>
void for_each_line(std::string_view text, F&& visit) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    visit(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// The trimmed line without its leading run of list markers and the white
// space after them; nothing for blank lines and "#" lines.
std::optional<std::string_view> entry_text(std::string_view line) {
  line = core::trim_white_space(line);
  if (line.empty() || line.starts_with('#')) return std::nullopt;
  // Only an unbroken run is dropped: "-* a" gives "a", but "- - a" gives "- a" because the space
  // ends the run. A line of markers alone, such as "---", has no other character and gives an
  // empty entry.
  const std::size_t markers = line.find_first_not_of("-*");
  return core::trim_white_space(markers == std::string_view::npos ? std::string_view{} : line.substr(markers));
}

}  // namespace

std::optional<std::pair<std::string, std::string>> split_dictionary_replacement(std::string_view line) {
  for (const std::string_view arrow : {std::string_view("\u2192"), std::string_view("->"), std::string_view("=>")}) {
    // The order of the arrows decides, not their place in the line: "a => b → c" splits at "→"
    // into "a => b" and "c".
    const std::size_t at = line.find(arrow);
    if (at == std::string_view::npos) continue;
    const std::string_view left = core::trim_white_space(line.substr(0, at));
    const std::string_view right = core::trim_white_space(line.substr(at + arrow.size()));
    if (!left.empty() && !right.empty()) return std::pair{std::string(left), std::string(right)};
  }
  return std::nullopt;
}

std::vector<std::string> parse_dictionary_markdown(std::string_view text) {
  std::vector<std::string> terms;
  for_each_line(text, [&](std::string_view line) {
    const auto entry = entry_text(line);
    // Stricter than dictionary_entry_texts: "- # x" and a lone "-" give no term here, though both
    // stay entries there.
    if (!entry || entry->empty() || entry->starts_with('#')) return;
    auto replacement = split_dictionary_replacement(*entry);
    std::string term = replacement ? std::move(replacement->second) : std::string(*entry);
    // Compared after the replacement is applied, so "orvan → Orvane" followed by "Orvane" gives
    // one term.
    if (std::find(terms.begin(), terms.end(), term) == terms.end()) terms.push_back(std::move(term));
  });
  return terms;
}

std::vector<std::string_view> dictionary_entry_texts(std::string_view text) {
  std::vector<std::string_view> entries;
  for_each_line(text, [&](std::string_view line) {
    if (const auto entry = entry_text(line)) entries.push_back(*entry);
  });
  return entries;
}

std::vector<std::string> note_lines_to_list_items(std::string_view text) {
  std::vector<std::string> items;
  for (const std::string_view entry : dictionary_entry_texts(text)) items.push_back("- " + std::string(entry));
  return items;
}

std::string format_dictionary_for_prompt(std::string_view text) {
  std::string out;
  for (const std::string& item : note_lines_to_list_items(text)) {
    if (!out.empty()) out += '\n';
    out += item;
  }
  return out;
}

}  // namespace orvane::memory
