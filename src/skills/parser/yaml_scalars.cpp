/*
 * Decides whether an unquoted text would come back from a YAML reader as something other than a
 * string. Word lists cover nulls and booleans, and one pattern covers the number forms.
 */
#include "skills/parser/yaml_scalars.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>

namespace orvane::skills {

namespace {

constexpr std::array<std::string_view, 4> kNullWords = {"~", "null", "Null", "NULL"};

// Compared exactly, so each accepted casing is listed; "yEs" stays a string.
constexpr std::array<std::string_view, 22> kBooleanWords = {
    "true", "True", "TRUE", "false", "False", "FALSE", "y",  "Y",  "yes", "Yes", "YES",
    "n",    "N",    "no",   "No",    "NO",    "on",    "On", "ON", "off", "Off", "OFF"};

// Compiled once, on first use. "1:30" matches as sexagesimal, while "1:75" does not, since a part
// after a colon stops at 59. The sign applies to .inf but not to .nan.
const RE2& number_pattern() {
  static const RE2 pattern(
      "[-+]?(?:"
      "[0-9][0-9_]*"                                         // decimal, 1.1 octal
      "|0x[0-9a-fA-F_]+|0o[0-7_]+|0b[01_]+"                  // hexadecimal, octal, binary
      "|(?:[0-9][0-9_]*)?\\.[0-9_]*(?:[eE][-+]?[0-9]+)?"     // fractions
      "|[0-9][0-9_]*[eE][-+]?[0-9]+"                         // exponents
      "|[0-9][0-9_]*(?::[0-5]?[0-9])+(?:\\.[0-9_]*)?"        // sexagesimal
      "|\\.(?:inf|Inf|INF)"
      ")|\\.(?:nan|NaN|NAN)");
  return pattern;
}

bool is_one_of(std::string_view text, const auto& words) {
  return std::find(words.begin(), words.end(), text) != words.end();
}

}  // namespace

bool is_null_word(std::string_view plain) { return is_one_of(plain, kNullWords); }

bool resolves_to_non_string(std::string_view plain) {
  // Empty text is not in the null list, yet an empty plain value reads as null.
  if (plain.empty() || is_null_word(plain) || is_one_of(plain, kBooleanWords)) return true;
  // A lone "." is a string, not a fraction.
  if (plain == "." || plain == "+." || plain == "-.") return false;
  return RE2::FullMatch(plain, number_pattern());
}

}  // namespace orvane::skills
