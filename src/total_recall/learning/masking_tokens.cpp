/*
 * Splits normalised text into tokens and later writes the text back with marks over chosen spans.
 * Tokens and spans are half-open index ranges over the same vector of units, which is what lets a
 * span found among tokens be applied to the text. Splitting and comparing use each unit's normal
 * character, whereas output uses its written form, so text outside the marks keeps its own
 * spelling. Spans are merged first, so neighbouring values give one mark and one count.
 */
#include "total_recall/learning/masking_tokens.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "core/text.h"
#include "total_recall/learning/sensitive_text.h"

namespace orvane::total_recall::learning::masking_tokens {

namespace {

using masking_units::Unit;

bool is_latin_separator(char32_t c) {
  // The ASCII list leaves out ".", "-", "_", "/" and "@", so addresses, paths and identifiers stay
  // in one token.
  if (c < 0x80) return std::string_view(",;()[]{}<>\"'`|").find(static_cast<char>(c)) != std::string_view::npos;
  return u_ispunct(static_cast<UChar32>(c)) != 0;
}

bool ends_sentence(char32_t c) { return c == U'。' || c == '!' || c == '?'; }

bool joins_latin(const std::vector<Unit>& units, std::size_t i) {
  const char32_t c = units[i].normal;
  if (masking_units::is_space(c) || masking_units::is_cjk(c)) return false;
  const auto digit_at = [&](std::size_t at) { return at < units.size() && masking_units::is_digit(units[at].normal); };
  // A comma joins only between two digits: "1,200" is one token, "a,b" is three.
  if (c == ',') return i > 0 && digit_at(i - 1) && digit_at(i + 1);
  return !is_latin_separator(c);
}

std::string normal_text(const std::vector<Unit>& units, std::size_t begin, std::size_t end) {
  std::string text;
  for (std::size_t i = begin; i < end; ++i) core::append_utf8(text, units[i].normal);
  return text;
}

}  // namespace

std::vector<Token> tokens_of(const std::vector<Unit>& units) {
  std::vector<Token> tokens;
  const auto push = [&](Kind kind, std::size_t begin, std::size_t end) {
    // The text kept in a token is the normal form, encoded as UTF-8.
    tokens.push_back({kind, begin, end, normal_text(units, begin, end)});
  };
  // Each pass consumes at least one unit and every unit lands in one token, so the tokens cover
  // the text without gaps.
  for (std::size_t i = 0; i < units.size();) {
    const char32_t c = units[i].normal;
    const std::size_t begin = i;
    if (masking_units::is_space(c)) {
      bool line_break = false;
      // One newline anywhere in a run of blanks makes the whole run a line break.
      for (; i < units.size() && masking_units::is_space(units[i].normal); ++i) line_break |= units[i].normal == '\n';
      push(line_break ? Kind::line_break : Kind::space, begin, i);
    } else if (masking_units::is_cjk(c)) {
      while (i < units.size() && masking_units::is_cjk(units[i].normal)) ++i;
      push(Kind::cjk, begin, i);
    } else if (ends_sentence(c) || c == ':' || c == '=' || !joins_latin(units, i)) {
      // ":" and "=" stand alone only where a token would start; inside a run they join, so "a=b"
      // is a single Latin token.
      ++i;
      push(ends_sentence(c) ? Kind::sentence_end : Kind::separator, begin, i);
    } else {
      while (i < units.size() && joins_latin(units, i)) ++i;
      std::size_t end = i;
      // What ends a word ends a sentence or a clause, not the word.
      while (end > begin && std::u32string_view(U".:;,?").find(units[end - 1].normal) != std::u32string_view::npos) --end;
      if (end > begin) push(Kind::latin, begin, end);
      for (std::size_t p = end; p < i; ++p) {
        // A dot or question mark closes a sentence only before a blank or the end of the text; in
        // "..." that is true of the last dot alone.
        const bool closes = (units[p].normal == '.' || units[p].normal == '?') &&
                            (p + 1 == units.size() || masking_units::is_space(units[p + 1].normal));
        push(closes ? Kind::sentence_end : Kind::separator, p, p + 1);
      }
    }
  }
  return tokens;
}

bool has_alphanumeric(std::string_view text) {
  return std::ranges::any_of(core::decode_chars(text), [](char32_t c) { return core::is_alphanumeric(c); });
}

// The parts of an identifier: split at "_", "-", "." and at camel humps, in lower case.
namespace {

// Marks side by side, with only blanks or group separators between, are one value.
std::vector<Span> merged(std::vector<Span> spans, const std::vector<Unit>& units) {
  // Each span is compared with the last one kept, so the spans must come ordered by their start.
  std::vector<Span> out;
  for (const Span& span : spans) {
    if (!out.empty() && span.first <= out.back().second) {
      // The larger end is kept, so a span nested in the previous one does not shorten it; [2,4)
      // and [4,7) become [2,7).
      out.back().second = std::max(out.back().second, span.second);
      continue;
    }
    if (!out.empty() && std::all_of(units.begin() + static_cast<std::ptrdiff_t>(out.back().second),
                                    units.begin() + static_cast<std::ptrdiff_t>(span.first), [](const Unit& unit) {
                                      return unit.normal == ' ' || unit.normal == '\t' || unit.normal == '-' ||
                                             unit.normal == '/';
                                    })) {
      // The gap is covered as well: [0,4) and [5,9) with a hyphen at 4 become [0,9).
      out.back().second = span.second;
      continue;
    }
    out.push_back(span);
  }
  return out;
}


}  // namespace

std::string with_marks(const std::vector<Unit>& units, const std::vector<Span>& spans, std::size_t& count) {
  const std::vector<Span> marks = merged(spans, units);
  // Adds to the caller's count instead of setting it, and counts marks after merging, not the
  // spans passed in.
  count += marks.size();
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < units.size();) {
    // Marks are taken in ascending order as `i` reaches their start; jumping to the end of the
    // mark drops the units it covers.
    if (next < marks.size() && marks[next].first == i) {
      out += kSecretMark;
      i = marks[next++].second;
      continue;
    }
    out += units[i++].written;
  }
  return out;
}

}  // namespace orvane::total_recall::learning::masking_tokens
