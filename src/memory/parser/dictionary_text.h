#pragma once
// The user dictionary as written in "dictionary.md": one entry per line, a
// bare term or "wrong → right" ("->", "=>" too); "#" lines are headings and
// comments; list markers "-" and "*" in front are not part of an entry.
// Pure text functions; they never fail.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::memory {

// The speech hotword terms: a replacement's right side, or the bare term;
// without duplicates, in order of first appearance.
std::vector<std::string> parse_dictionary_markdown(std::string_view text);

// The two trimmed, non-blank sides of the first arrow ("→", "->", "=>" in this
// order) that has both; nothing otherwise.
std::optional<std::pair<std::string, std::string>> split_dictionary_replacement(std::string_view line);

// The text of each entry line: trimmed, without its leading run of "-" and
// "*" and the blanks after it (possibly empty); blank lines and lines that
// begin with "#" give none. Views into `text`.
std::vector<std::string_view> dictionary_entry_texts(std::string_view text);

// A memory text as list items for a prompt: "- " and each entry's text.
std::vector<std::string> note_lines_to_list_items(std::string_view text);

// The dictionary as the bullet list of a prompt: the list items joined with
// "\n"; the empty text when there are no entries.
std::string format_dictionary_for_prompt(std::string_view text);

}  // namespace orvane::memory
