#include "total_recall/learning/check_digit_numbers.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace orvane::total_recall::learning::check_digit_numbers {

namespace {

using masking_units::is_digit;
using masking_units::Unit;

struct Group {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string digits{};  // a final "X" kept, as an ID's check character
};

constexpr std::size_t kLongestCard = 19;
constexpr std::size_t kIdLength = 18;
constexpr std::size_t kMostSeparatorUnits = 4;

bool separates_groups(char32_t c) { return c == ' ' || c == '.' || c == '/' || c == '-' || c == '\n' || c == '\t' || c == '\r'; }

// Runs of digits (an "X" may end one), and whether each joins the next: at
// most a few separator characters and one line break between them.
std::vector<Group> digit_groups(const std::vector<Unit>& units, std::vector<bool>& joins_next) {
  std::vector<Group> groups;
  for (std::size_t i = 0; i < units.size();) {
    if (!is_digit(units[i].normal) || (i > 0 && (masking_units::is_ascii_letter(units[i - 1].normal) ||
                                                 units[i - 1].normal == '_'))) {
      ++i;
      continue;
    }
    Group group{.begin = i};
    while (i < units.size() && is_digit(units[i].normal)) group.digits += static_cast<char>(units[i++].normal);
    if (i < units.size() && (units[i].normal == 'X' || units[i].normal == 'x')) {
      group.digits += 'X';
      ++i;
    }
    group.end = i;
    // Letters straight after make it a word of letters and digits, no number.
    if (i < units.size() && (masking_units::is_ascii_letter(units[i].normal) || units[i].normal == '_')) continue;
    groups.push_back(std::move(group));
  }
  joins_next.assign(groups.size(), false);
  for (std::size_t g = 0; g + 1 < groups.size(); ++g) {
    const std::size_t from = groups[g].end;
    const std::size_t to = groups[g + 1].begin;
    if (to == from || to - from > kMostSeparatorUnits || groups[g].digits.back() == 'X') continue;
    std::size_t breaks = 0;
    bool separators_only = true;
    for (std::size_t i = from; i < to; ++i) {
      separators_only = separators_only && separates_groups(units[i].normal);
      breaks += units[i].normal == '\n' ? 1 : 0;
    }
    joins_next[g] = separators_only && breaks <= 1;
  }
  return groups;
}

bool passes_luhn(std::string_view digits) {
  int sum = 0;
  bool doubled = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int d = *it - '0';
    if (doubled) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
    sum += d;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

// The leading digits and lengths of the card networks.
bool card_network_start(std::string_view digits) {
  const int two = (digits[0] - '0') * 10 + (digits[1] - '0');
  const int four = std::stoi(std::string(digits.substr(0, 4)));
  const std::size_t n = digits.size();
  if (digits[0] == '4') return n == 16 || n == 19;
  if (two == 34 || two == 37) return n == 15;
  if ((two >= 51 && two <= 55) || (four >= 2221 && four <= 2720)) return n == 16;
  if (two == 62) return n >= 16;
  if (two == 35 || two == 60 || two == 65) return n >= 16;
  if (two == 30 || two == 36 || two == 38) return n >= 14;
  return false;
}

bool is_card_number(std::string_view digits) {
  return digits.size() >= 13 && digits.size() <= kLongestCard && digits.find('X') == std::string_view::npos &&
         card_network_start(digits) && passes_luhn(digits);
}

bool is_birth_date(std::string_view date) {
  const int year = std::stoi(std::string(date.substr(0, 4)));
  const int month = std::stoi(std::string(date.substr(4, 2)));
  const int day = std::stoi(std::string(date.substr(6, 2)));
  return year >= 1900 && year <= 2100 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool is_resident_id(std::string_view id) {
  if (id.size() != kIdLength || id.substr(0, 17).find('X') != std::string_view::npos) return false;
  if (!is_birth_date(id.substr(6, 8))) return false;
  constexpr std::array<int, 17> weights{7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  constexpr std::string_view checks = "10X98765432";
  int sum = 0;
  for (std::size_t i = 0; i < 17; ++i) sum += (id[i] - '0') * weights[i];
  return id[17] == checks[static_cast<std::size_t>(sum % 11)];
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> number_spans(const std::vector<Unit>& units) {
  std::vector<bool> joins_next;
  const std::vector<Group> groups = digit_groups(units, joins_next);
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (std::size_t first = 0; first < groups.size(); ++first) {
    std::string digits;
    for (std::size_t last = first; last < groups.size(); ++last) {
      digits += groups[last].digits;
      if (digits.size() > kLongestCard) break;
      if (is_card_number(digits) || is_resident_id(digits)) {
        spans.emplace_back(groups[first].begin, groups[last].end);
        first = last;
        break;
      }
      if (!joins_next[last]) break;
    }
  }
  return spans;
}

}  // namespace orvane::total_recall::learning::check_digit_numbers
