/*
 * Walks UTF-8 text one character at a time through a single decoder, on which counting, cutting,
 * trimming and validation rest. Each step yields a value, the offset of the next character and
 * whether the bytes were well formed, so callers move from boundary to boundary and never cut
 * inside a sequence. The ASCII helpers and the quoting work on bytes instead, which leaves
 * multi-byte characters untouched. Lower-casing of full Unicode goes through ICU's UTF-16 strings.
 */
#include "core/text.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace orvane::core {

namespace {

struct DecodedChar {
  char32_t value;    // U+FFFD for an ill-formed sequence
  std::size_t next;  // byte offset just after the character
  bool well_formed;
};

// Decodes the character at `pos`; an ill-formed sequence spans its maximal subpart.
DecodedChar decode_at(std::string_view text, std::size_t pos) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  auto index = static_cast<std::int32_t>(pos);
  UChar32 c = 0;
  U8_NEXT(bytes, index, length, c);
  // U8_NEXT reports an ill-formed sequence as a negative value but still moves the index past it,
  // so loops over `next` advance by at least one byte and come to an end.
  if (c < 0) return {U'\uFFFD', static_cast<std::size_t>(index), false};
  return {static_cast<char32_t>(c), static_cast<std::size_t>(index), true};
}

}  // namespace

std::size_t count_chars(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos = decode_at(text, pos).next) ++count;
  return count;
}

std::string truncate_chars(std::string_view text, std::size_t max_chars) {
  std::size_t pos = 0;
  // `pos` only takes values that decode_at returned, so the cut falls between characters: two
  // characters of "héllo" take three bytes.
  for (std::size_t taken = 0; taken < max_chars && pos < text.size(); ++taken) pos = decode_at(text, pos).next;
  return std::string(text.substr(0, pos));
}

std::string truncate_chars_with_ellipsis(std::string_view text, std::size_t max_chars) {
  std::string head = truncate_chars(text, max_chars);
  // The head is a prefix of the text, so a smaller byte size means something was cut. The dots
  // come on top of the limit: "abcdef" cut to 3 gives "abc...", six characters.
  if (head.size() < text.size()) head += "...";
  return head;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const DecodedChar c = decode_at(text, begin);
    if (!c.well_formed || !is_white_space(c.value)) break;
    begin = c.next;
  }
  // Scan forward and remember where the last non-blank character ended, so
  // that multi-byte blanks at the end never need backward decoding.
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < text.size();) {
    const DecodedChar c = decode_at(text, pos);
    // Blanks inside the text are kept because a later character moves `end` past them: for "a b "
    // it goes to 1, then to 3, and the last space leaves it there. Ill-formed bytes count as
    // content and are not trimmed.
    if (!c.well_formed || !is_white_space(c.value)) end = c.next;
    pos = c.next;
  }
  return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) {
  // Stops at the first character that is not blank: most texts asked about are not.
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedChar c = decode_at(text, pos);
    if (!c.well_formed || !is_white_space(c.value)) return false;
    pos = c.next;
  }
  return true;
}

bool is_absent_or_blank(const std::optional<std::string>& text) { return !text || is_blank(*text); }

std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

std::string_view trim_white_space_start(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const DecodedChar c = decode_at(text, begin);
    if (!c.well_formed || !is_white_space(c.value)) break;
    begin = c.next;
  }
  return text.substr(begin);
}

std::string first_lines(std::string_view text, std::size_t count) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t line = 0; line < count && start < text.size(); ++line) {
    // Without a further newline find() returns npos, which min() turns into the end of the text.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view piece = text.substr(start, end - start);
    if (piece.ends_with('\r')) piece.remove_suffix(1);
    if (line > 0) out += '\n';
    out += piece;
    // A final newline opens no extra line: "a\r\nb\n" with a count of 5 gives "a\nb", since
    // `start` then equals the size.
    start = end + 1;
  }
  return out;
}

std::string_view trim_white_space_end(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return {};
  // The trimmed view points into `text`, so the distance from the start of `text` to its end is
  // the length to keep, leading blanks included: " ab " keeps 1 + 2 = 3 bytes.
  return text.substr(0, static_cast<std::size_t>(trimmed.data() + trimmed.size() - text.data()));
}

std::u32string decode_chars(std::string_view text) {
  std::u32string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedChar c = decode_at(text, pos);
    out.push_back(c.value);
    pos = c.next;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  std::uint8_t buffer[U8_MAX_LENGTH];
  std::int32_t length = 0;
  UBool error = false;
  U8_APPEND(buffer, length, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
  // Surrogates and values above U+10FFFF cannot be encoded. The replacement character can, so the
  // call nests only once.
  if (error) {
    append_utf8(out, U'\uFFFD');
    return;
  }
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

Result<std::string> checked_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const DecodedChar c = decode_at(bytes, pos);
    if (!c.well_formed) {
      // "ab" followed by E2 82 is incomplete from index 2, as more input could finish it. "abc"
      // followed by FF is invalid, 1 byte from index 3, because FF can never lead a sequence.
      const auto lead = static_cast<std::uint8_t>(bytes[pos]);
      // A valid lead byte whose sequence runs into the end of the input is
      // merely cut short; anything else is a broken sequence.
      if (c.next == bytes.size() && lead >= 0xC2 && lead <= 0xF4)
        return fail(fmt::format("incomplete utf-8 byte sequence from index {}", pos));
      return fail(fmt::format("invalid utf-8 sequence of {} bytes from index {}", c.next - pos, pos));
    }
    pos = c.next;
  }
  return std::string(bytes);
}

bool is_white_space(char32_t c) {
  // Most text is ASCII, whose white space is tab to carriage return and the space.
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_alphanumeric(char32_t c) {
  const auto code = static_cast<UChar32>(c);
  if (u_isUAlphabetic(code)) return true;
  // Decimal digits and fractions such as ½ are not Alphabetic, so the numeric categories are asked
  // for separately.
  const auto category = u_charType(code);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

// The root locale keeps the result the same everywhere; under Turkish rules "I" would become a
// dotless ı. The byte length can change, so offsets into `text` do not carry over to the result.
std::string unicode_lower(std::string_view text) {
  std::string lower;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(lower);
  return lower;
}

// Bytes of multi-byte characters lie outside A to Z whether char is signed or not, so they pass
// unchanged.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ascii_lower(c);
  return lower;
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_lower(text[i]) != ascii_lower(prefix[i])) return false;
  }
  return true;
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  // Unsigned, so that bytes from 0x80 up do not turn negative and get caught by the
  // control-character test below.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string text;
  // Only a first estimate: a single bad byte grows to the three bytes of U+FFFD, and the string
  // then reallocates as needed.
  text.reserve(bytes.size());
  for (char32_t c : decode_chars(bytes)) append_utf8(text, c);
  return text;
}

}  // namespace orvane::core
