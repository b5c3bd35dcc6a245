#pragma once
// UTF-8 text helpers. Every length limit and preview in the system counts
// Unicode scalar values ("characters"), never bytes.
//
// Text is expected to be UTF-8. Where it is not, each ill-formed byte sequence
// (its maximal subpart) counts as one character and is never split.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::core {

// The number of characters in `text`.
std::size_t count_chars(std::string_view text);

// The first `max_chars` characters of `text` (all of it when shorter).
std::string truncate_chars(std::string_view text, std::size_t max_chars);

// The same, followed by "..." (three full stops) when characters were cut.
std::string truncate_chars_with_ellipsis(std::string_view text, std::size_t max_chars);

// `text` without leading and trailing characters of the Unicode White_Space
// property (ASCII blanks, NEL, NBSP, the U+2000 block spaces, ideographic space, ...).
std::string_view trim_white_space(std::string_view text);
// The same at one end only.
std::string_view trim_white_space_start(std::string_view text);
std::string_view trim_white_space_end(std::string_view text);
// Nothing but white space; an absent text counts as blank too.
bool is_blank(std::string_view text);
bool is_absent_or_blank(const std::optional<std::string>& text);
// trim_white_space as a string of its own.
std::string trimmed(std::string_view text);
// The first `count` lines (ended by "\n", a "\r" before it dropped), joined with "\n".
std::string first_lines(std::string_view text, std::size_t count);

// The scalar values of `text`; an ill-formed sequence becomes U+FFFD.
std::u32string decode_chars(std::string_view text);

// Appends the UTF-8 form of one scalar value.
void append_utf8(std::string& out, char32_t c);
// The bytes as UTF-8, each ill-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// `bytes` as text when they are well-formed UTF-8; otherwise an error such as
// "invalid utf-8 sequence of 1 bytes from index 3" or
// "incomplete utf-8 byte sequence from index 5".
Result<std::string> checked_utf8(std::string_view bytes);

// `text` in double quotes with quotes, backslashes and control characters
// escaped, as messages and debug log lines show a string value.
std::string debug_quoted(std::string_view text);

// Full Unicode lower-casing, independent of the user's locale.
std::string unicode_lower(std::string_view text);
// Only the letters A to Z lower-cased; every other byte kept.
std::string ascii_lower(std::string_view text);
char ascii_lower(char c);
// Whether `text` starts with `prefix`, the letters A to Z matching either case.
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);

// Unicode character properties.
bool is_white_space(char32_t c);   // White_Space
bool is_alphanumeric(char32_t c);  // Alphabetic, or a numeric category (Nd, Nl, No)

}  // namespace orvane::core
