/*
 * Masks secret values in text that is sent out, and puts them back when a changed version of that
 * text is to be written. Masking leaves plain marks; hidden_values recovers what they hide by
 * lining the masked text up with the original, and a value's place in that list, from 1, becomes
 * the number in its mark. A write takes the opposite path: numbered marks are replaced first, then
 * lines that still carry plain marks are matched whole. Both directions must use the same stored
 * text and the same StoredText kind, or numbers and lines no longer refer to the same values.
 */
#include "total_recall/learning/outgoing_text.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <unordered_map>

#include "core/text.h"
#include "memory/dictation_memory.h"
#include "memory/parser/dictionary_text.h"
#include "total_recall/learning/sensitive_text.h"

namespace orvane::total_recall::learning {

namespace outgoing_text_lines {

// A text with n line breaks gives n + 1 lines, so "" is one empty line and "a\n" is "a" and "".
// The views point into `text`, which must outlive them.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The values masking hides in `stored`, in order, read off the masked text
// `masked` between the marks; nothing when the two do not line up.
std::optional<std::vector<std::string_view>> hidden_values(std::string_view stored, std::string_view masked) {
  // The text around n marks makes n + 1 pieces, some perhaps empty. Without a mark there is one
  // piece and the result is an empty list, not a failure.
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t at = masked.find(kSecretMark, start);
    pieces.push_back(masked.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + kSecretMark.size();
  }
  if (!stored.starts_with(pieces.front())) return std::nullopt;
  std::vector<std::string_view> values;
  std::size_t at = pieces.front().size();
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    // A value holds no line break: the piece after it is found on its line or later.
    const bool last = i + 1 == pieces.size();
    // With M for a mark, "pw abc, pin 12." is masked as "pw M, pin M.". The first value starts at
    // 3, the piece ", pin " is found at 6, which gives "abc", and the next value starts at 12. The
    // last piece is placed from the end, 15 - 1 = 14, which gives "12"; a search could stop too
    // early inside the value. If the piece is longer than the text the subtraction wraps, and the
    // tests below refuse it before anything is cut.
    const std::size_t next = last ? stored.size() - pieces[i].size() : stored.find(pieces[i], at + 1);
    if (next == std::string_view::npos || next <= at || (last && !stored.ends_with(pieces[i]))) return std::nullopt;
    values.push_back(stored.substr(at, next - at));
    at = next + pieces[i].size();
  }
  return values;
}

MaskedText masked_as(std::string_view text, StoredText kind) {
  return kind == StoredText::entries ? masked_secret_values_of_entries(text) : masked_secret_values(text);
}

// The mark's last byte gives way to a blank, the number and "]", so a numbered mark does not
// contain the plain one.
std::string numbered_mark(std::size_t n) {
  return std::string(kSecretMark.substr(0, kSecretMark.size() - 1)) + " " + std::to_string(n) + "]";
}

}  // namespace outgoing_text_lines

std::string outgoing_text(std::string_view text) { return masked_secret_values(text).text; }

// Expects the bare file name: with a folder in front, "dictionary.md" would be read as prose.
StoredText stored_text_of(std::string_view file_name) {
  return file_name == "dictionary.md" ? StoredText::entries : StoredText::prose;
}

std::string outgoing_numbered_text(std::string_view text, StoredText kind) {
  return outgoing_numbered_text(text, text, kind);
}

std::string outgoing_numbered_text(std::string_view shown, std::string_view stored, StoredText kind) {
  using outgoing_text_lines::hidden_values;
  using outgoing_text_lines::masked_as;
  const std::string masked = masked_as(shown, kind).text;
  const auto shown_values = hidden_values(shown, masked);
  const auto stored_values = hidden_values(stored, masked_as(stored, kind).text);
  // Each mark is numbered by the stored value it hides, so that a write of
  // it puts that very value back; one the stored text has not stays plain.
  const auto number_of = [&](std::size_t i) -> std::size_t {
    if (!shown_values || !stored_values || i >= shown_values->size()) return 0;
    // The first equal value wins, so stored values "abc", "x1", "abc" are marked 1, 2, 1, and
    // either mark 1 restores the same text.
    const auto found = std::ranges::find(*stored_values, (*shown_values)[i]);
    return found == stored_values->end() ? 0 : static_cast<std::size_t>(found - stored_values->begin()) + 1;
  };
  std::string out;
  std::size_t i = 0;
  for (std::size_t start = 0;;) {
    const std::size_t at = masked.find(kSecretMark, start);
    out.append(masked, start, at == std::string::npos ? std::string::npos : at - start);
    if (at == std::string::npos) break;
    // Counts the marks in the order hidden_values read them, so mark i hides shown value i.
    const std::size_t n = number_of(i++);
    out += n == 0 ? std::string(kSecretMark) : outgoing_text_lines::numbered_mark(n);
    start = at + kSecretMark.size();
  }
  return out;
}

Result<std::string> with_hidden_values_restored(std::string_view proposed, std::string_view stored, StoredText kind) {
  using outgoing_text_lines::numbered_mark;
  const std::string masked = outgoing_text_lines::masked_as(stored, kind).text;
  const auto values = outgoing_text_lines::hidden_values(stored, masked);
  std::string out;
  // The mark without its last byte, then a blank, is how a numbered mark begins. Plain marks do
  // not fit and are left to with_masked_lines_restored at the end.
  const std::string_view open = kSecretMark.substr(0, kSecretMark.size() - 1);
  for (std::size_t start = 0;;) {
    const std::size_t at = proposed.find(std::string(open) + " ", start);
    out.append(proposed.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    const std::size_t digits = at + open.size() + 1;
    const std::size_t close = proposed.find(']', digits);
    std::size_t n = 0;
    // At least one digit is needed and at most six are taken, so stoul can neither throw on an
    // empty string nor overflow.
    const bool numbered = close != std::string_view::npos && close > digits && close - digits <= 6 &&
                          std::ranges::all_of(proposed.substr(digits, close - digits), [](char c) { return c >= '0' && c <= '9'; });
    if (numbered) n = std::stoul(std::string(proposed.substr(digits, close - digits)));
    if (!numbered) {
      // Text that merely begins like a numbered mark is copied, and the search goes on behind it.
      out.append(proposed.substr(at, open.size() + 1));
      start = at + open.size() + 1;
      continue;
    }
    // A number without a value fails the whole call, so no text with a meaningless mark is
    // returned as restored.
    if (!values || n == 0 || n > values->size())
      return fail(numbered_mark(n) + " is no mark of the text as last read: read it again and keep its marks as written");
    out += (*values)[n - 1];
    start = close + 1;
  }
  return with_masked_lines_restored(out, stored, kind);
}

// `written` must hold the values themselves, as with_hidden_values_restored returns them; a mark
// left in it does not count. A value may have moved, since it is looked for anywhere in the text.
// When the stored text and its masked form do not line up, nothing is reported.
std::vector<std::string> dropped_hidden_values(std::string_view written, std::string_view stored, StoredText kind) {
  std::vector<std::string> dropped;
  const auto values = outgoing_text_lines::hidden_values(stored, outgoing_text_lines::masked_as(stored, kind).text);
  if (!values) return dropped;
  for (std::size_t i = 0; i < values->size(); ++i) {
    if (written.find((*values)[i]) == std::string_view::npos) dropped.push_back(outgoing_text_lines::numbered_mark(i + 1));
  }
  return dropped;
}

// Built from marks, so the message names what is missing without showing the values.
std::string dropped_values_refusal(const std::vector<std::string>& marks) {
  std::string list;
  for (const std::string& mark : marks) list += (list.empty() ? "" : ", ") + mark;
  return "The write would drop values the user keeps (" + list +
         "): keep each such mark where its value should stay, as read";
}

std::string outgoing_dictionary(std::string_view dictionary_text) {
  return masked_secret_values_of_entries(dictionary_text).text;
}

std::string with_masked_lines_restored(std::string_view proposed, std::string_view stored, StoredText kind) {
  using outgoing_text_lines::lines_of;
  // The keys of the map below are views into this masked text, so it has to live as long as the
  // map.
  const MaskedText masked = outgoing_text_lines::masked_as(stored, kind);
  if (masked.masked == 0) return std::string(proposed);
  const std::vector<std::string_view> as_stored = lines_of(stored);
  const std::vector<std::string_view> as_read = lines_of(masked.text);
  // Lines are paired by position, which means nothing when the counts differ; the proposal then
  // goes back unchanged, marks included.
  if (as_stored.size() != as_read.size()) return std::string(proposed);
  // Each masked line, trimmed, to the stored lines it stands for, in order.
  std::unordered_map<std::string_view, std::deque<std::string_view>> originals;
  for (std::size_t i = 0; i < as_stored.size(); ++i) {
    // Different lines can look alike once masked: "pin 12" and "pin 34" both become "pin M". They
    // queue under one key, so the first such proposed line gets 12 and the second 34; a third
    // finds the queue empty and keeps its mark.
    if (as_stored[i] != as_read[i]) originals[core::trim_white_space(as_read[i])].push_back(as_stored[i]);
  }
  std::string restored;
  const std::vector<std::string_view> lines = lines_of(proposed);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto found = originals.find(core::trim_white_space(lines[i]));
    if (found != originals.end() && !found->second.empty()) {
      // The whole stored line returns with its own indentation, as the match ignores outer white
      // space. A line whose other words were changed does not match and stays as proposed.
      restored += found->second.front();
      found->second.pop_front();
    } else {
      restored += lines[i];
    }
    if (i + 1 < lines.size()) restored += '\n';
  }
  return restored;
}

std::vector<std::string> outgoing_hotwords(std::string_view dictionary_text) {
  std::vector<std::string> words = memory::parse_dictionary_markdown(outgoing_dictionary(dictionary_text));
  // The list is parsed from masked text, so a hidden value can appear here only as a mark, and an
  // entry with a mark is of no use as a hotword.
  std::erase_if(words, [](const std::string& word) { return word.find(kSecretMark) != std::string::npos; });
  return words;
}

std::string outgoing_dictionary_text() { return outgoing_dictionary(memory::dictionary_text()); }

std::vector<std::string> outgoing_dictionary_hotwords() { return outgoing_hotwords(memory::dictionary_text()); }

// The dictionary is masked before it is formatted, so the prompt carries plain marks where values
// are hidden.
std::string outgoing_dictionary_prompt_lines() { return memory::format_dictionary_for_prompt(outgoing_dictionary_text()); }

}  // namespace orvane::total_recall::learning
