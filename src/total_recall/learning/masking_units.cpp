/*
 * Decodes UTF-8 text into one unit per code point, so an index into the units counts characters as
 * written even where the compatibility form is longer. The predicates are meant for a unit's
 * normal form: a full-width "５" passes is_digit only after normal_form has made it "5".
 */
#include "total_recall/learning/masking_units.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>

#include "core/text.h"

namespace orvane::total_recall::learning::masking_units {

namespace {

char32_t normal_form(char32_t c) {
  if (c < 0x80) return c;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  // When ICU fails the character stands for itself, so its unit is still made.
  if (U_FAILURE(status) || nfkc == nullptr) return c;
  const icu::UnicodeString normal = nfkc->normalize(icu::UnicodeString(static_cast<UChar32>(c)), status);
  if (U_FAILURE(status) || normal.isEmpty()) return c;
  // A form of several characters keeps its first: "㎏" becomes "kg" and gives 'k'.
  return static_cast<char32_t>(normal.char32At(0));
}

}  // namespace

std::vector<Unit> units_of(std::string_view text) {
  std::vector<Unit> units;
  for (const char32_t c : core::decode_chars(text)) {
    Unit unit{.normal = normal_form(c)};
    core::append_utf8(unit.written, c);
    units.push_back(std::move(unit));
  }
  return units;
}

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_cjk(char32_t c) {
  if (c < 0x2E80) return false;
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
  return U_SUCCESS(status) && (script == USCRIPT_HAN || script == USCRIPT_HIRAGANA ||
                               script == USCRIPT_KATAKANA || script == USCRIPT_HANGUL);
}

bool is_space(char32_t c) { return c == '\n' || core::is_white_space(c); }

}  // namespace orvane::total_recall::learning::masking_units
