#pragma once
// A text as the masking rule reads it: one unit per character, with the
// character as written and its compatibility form (NFKC: full-width digits
// and letters read as ASCII), so the rule reads the normal form and the
// text it writes keeps the user's characters. Pure.
#include <string>
#include <string_view>
#include <vector>

namespace orvane::total_recall::learning::masking_units {

struct Unit {
  std::string written{};  // UTF-8, as in the text
  char32_t normal = 0;  // the first character of its NFKC form
};

std::vector<Unit> units_of(std::string_view text);

bool is_digit(char32_t c);
bool is_ascii_letter(char32_t c);
// Han, kana and hangul: the words of the languages written without blanks.
bool is_cjk(char32_t c);
bool is_space(char32_t c);  // a line break included

}  // namespace orvane::total_recall::learning::masking_units
