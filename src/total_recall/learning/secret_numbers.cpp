#include "total_recall/learning/secret_numbers.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/text.h"
#include "total_recall/learning/secret_scan.h"
#include "total_recall/learning/secret_values.h"

namespace orvane::total_recall::learning::secret_numbers {

namespace {

using secret_scan::view;

// Digits in groups split by single blanks or hyphens, the last maybe
// ending in the X of an ID number's check.
const RE2& digit_groups() {
  static const RE2 pattern(R"(\b([0-9]+(?:[ -][0-9]+)*[Xx]?)\b)");
  return pattern;
}

// "A123456(7)", as the card prints it; with a label, also without brackets.
const RE2& hong_kong_id() {
  static const RE2 pattern(R"(\b([A-Z]{1,2}[0-9]{6})[ \t]?[(（]([0-9A])[)）])");
  return pattern;
}

const RE2& labelled_hong_kong_id() {
  static const RE2 pattern(
      R"((?:香港身份证|(?i:\bhkid|\bhong kong id))[^A-Za-z0-9\n]{0,12}\b([A-Z]{1,2}[0-9]{6})[ \t-]?([0-9A])\b)");
  return pattern;
}

const RE2& social_security_number() {
  static const RE2 pattern(
      R"(\b([0-9]{3}-[0-9]{2}-[0-9]{4})\b|(?i:\b(?:ssn|social security(?: number| no\.?)?))[^0-9\n]{0,12}\b([0-9]{9})\b)");
  return pattern;
}

const RE2& iban() {
  static const RE2 pattern(R"(\b([A-Z]{2}[0-9]{2}(?: ?[A-Z0-9]{4}){2,7}(?: ?[A-Z0-9]{1,3})?)\b)");
  return pattern;
}

const RE2& passport() {
  static const RE2 pattern(
      R"((?:护照(?:号码|号)?|(?:往来)?港澳通行证(?:号码|号)?|台湾通行证(?:号码|号)?|(?i:\bpassport(?:[ \t]*(?:no\.?|number|#))?))[ \t]*[:：]?[ \t]*(?:是|为)?[ \t]*([A-Z]{1,2}[0-9]{6,10}|[0-9]{9})\b)");
  return pattern;
}

// What the words just before a number on its line call it, when not a card
// or an ID: "订单号 2406151234567896", "排期 2025-03-10 2025-03-14", "韵达 4312…".
constexpr std::array<std::string_view, 42> kNumberContexts = {
    "订单", "单号", "流水", "工单", "编号", "序列号", "批次", "运单", "快递", "交易号", "发票", "排期", "日期", "时间",
    "包裹", "物流", "韵达", "中通", "圆通", "申通", "顺丰", "极兔", "京东", "邮政", "百世", "德邦", "order", "invoice",
    "tracking", "ticket", "serial", "batch", "date", "schedule", "parcel", "package", "shipment", "ups", "fedex",
    "dhl", "usps", "ems"};
// Words that call it a card or a person's number, when said after those.
constexpr std::array<std::string_view, 8> kPersonalWords = {"卡", "card", "身份证", "证件", "银联", "visa", "mastercard",
                                                            "cvv"};

constexpr std::size_t kContextBytes = 48;

std::size_t last_of(const std::string& text, const auto& words) {
  std::size_t last = std::string::npos;
  for (const std::string_view word : words) {
    const std::size_t at = text.rfind(word);
    if (at != std::string::npos && (last == std::string::npos || at > last)) last = at;
  }
  return last;
}

bool named_otherwise(std::string_view text, std::size_t at) {
  std::size_t line_start = text.rfind('\n', at == 0 ? 0 : at - 1);
  line_start = line_start == std::string_view::npos || at == 0 ? 0 : line_start + 1;
  const std::size_t from = at - std::min(at - line_start, kContextBytes);
  const std::string before = core::unicode_lower(text.substr(from, at - from));
  const std::size_t context = last_of(before, kNumberContexts);
  if (context == std::string::npos) return false;
  const std::size_t personal = last_of(before, kPersonalWords);
  return personal == std::string::npos || personal < context;
}

struct DigitGroup {
  std::size_t begin;  // in the run
  std::size_t end;
};

std::vector<DigitGroup> groups_of(std::string_view run) {
  std::vector<DigitGroup> groups;
  for (std::size_t start = 0; start < run.size();) {
    const std::size_t end = std::min(run.find_first_of(" -", start), run.size());
    groups.push_back({start, end});
    start = end + 1;
  }
  return groups;
}

constexpr std::size_t kMostIdGroups = 5;  // "4201 0620 0002 2901 19"

// A mainland ID number's region, birth date and check digit say what it is
// whatever the words before it ("身份证编号 …") and however its digits are
// grouped; a card number's range and check pass by chance for one order or
// parcel number in ten. Every stretch of whole groups is tried.
bool card_or_mainland_id(std::string_view text) {
  return secret_scan::any_match(text, digit_groups(), [&](const re2::StringPiece* match) {
    const std::string_view run = view(match[1]);
    const std::size_t run_at = secret_scan::offset_in(text, match[1]);
    const std::vector<DigitGroup> groups = groups_of(run);
    for (std::size_t first = 0; first < groups.size(); ++first) {
      std::string digits;
      for (std::size_t last = first; last < groups.size() && digits.size() <= 19; ++last) {
        digits += run.substr(groups[last].begin, groups[last].end - groups[last].begin);
        const std::string_view stretch = run.substr(groups[first].begin, groups[last].end - groups[first].begin);
        if (last - first < kMostIdGroups && secret_values::is_mainland_id_number(digits)) return true;
        if (digits.back() != 'X' && digits.back() != 'x' && !named_otherwise(text, run_at + groups[first].begin) &&
            secret_values::is_card_number(stretch))
          return true;
      }
    }
    return false;
  });
}

int hong_kong_value(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 10 : c - '0'; }

// MOD 11 over a blank (36) for a one-letter prefix, the letters and the six digits.
bool passes_hong_kong_check(std::string_view body, char check) {
  const bool one_letter = body.size() == 7;
  int sum = one_letter ? 36 * 9 : 0;
  int weight = one_letter ? 8 : 9;
  for (const char c : body) sum += hong_kong_value(c) * weight--;
  const int digit = (11 - sum % 11) % 11;
  return check == (digit == 10 ? 'A' : static_cast<char>('0' + digit));
}

bool hong_kong_id_number(std::string_view text) {
  const auto passes = [](const re2::StringPiece* groups) { return passes_hong_kong_check(view(groups[1]), groups[2][0]); };
  return secret_scan::any_match(text, hong_kong_id(), passes) ||
         secret_scan::any_match(text, labelled_hong_kong_id(), passes);
}

// Area 001-899 less 666, group 01-99, serial 0001-9999.
bool is_social_security_number(std::string_view digits) {
  const std::string_view area = digits.substr(0, 3), group = digits.substr(3, 2), serial = digits.substr(5, 4);
  return area != "000" && area != "666" && area[0] != '9' && group != "00" && serial != "0000";
}

bool social_security_number_in(std::string_view text) {
  return secret_scan::any_match(text, social_security_number(), [&](const re2::StringPiece* groups) {
    std::string digits(groups[1].empty() ? view(groups[2]) : view(groups[1]));
    std::erase(digits, '-');
    return !named_otherwise(text, secret_scan::offset_in(text, groups[0])) && is_social_security_number(digits);
  });
}

// The IBAN countries' codes and their numbers' lengths (ISO 13616's registry).
struct IbanCountry {
  std::string_view code;
  std::size_t length;
};
constexpr std::array<IbanCountry, 48> kIbanCountries = {{
    {"AD", 24}, {"AE", 23}, {"AT", 20}, {"AZ", 28}, {"BA", 20}, {"BE", 16}, {"BG", 22}, {"BH", 22},
    {"BR", 29}, {"CH", 21}, {"CY", 28}, {"CZ", 24}, {"DE", 22}, {"DK", 18}, {"EE", 20}, {"EG", 29},
    {"ES", 24}, {"FI", 18}, {"FR", 27}, {"GB", 22}, {"GE", 22}, {"GI", 23}, {"GR", 27}, {"HR", 21},
    {"HU", 28}, {"IE", 22}, {"IL", 23}, {"IS", 26}, {"IT", 27}, {"JO", 30}, {"KW", 30}, {"KZ", 20},
    {"LB", 28}, {"LI", 21}, {"LT", 20}, {"LU", 20}, {"LV", 21}, {"MC", 27}, {"MT", 31}, {"NL", 18},
    {"NO", 15}, {"PK", 24}, {"PL", 28}, {"PT", 25}, {"QA", 29}, {"RO", 24}, {"SA", 24}, {"SE", 24},
}};

// ISO 13616: a country's length, and with the country and check digits
// moved to the end and letters as 10 to 35, the number modulo 97 is 1.
bool is_iban(std::string_view grouped) {
  std::string compact(grouped);
  std::erase(compact, ' ');
  const std::string_view country = std::string_view(compact).substr(0, 2);
  if (std::ranges::none_of(kIbanCountries, [&](const IbanCountry& known) {
        return known.code == country && known.length == compact.size();
      }))
    return false;
  const std::string moved = compact.substr(4) + compact.substr(0, 4);
  int remainder = 0;
  for (const char c : moved) {
    const int value = c >= 'A' && c <= 'Z' ? c - 'A' + 10 : c - '0';
    remainder = (remainder * (value >= 10 ? 100 : 10) + value) % 97;
  }
  return remainder == 1;
}

bool iban_in(std::string_view text) {
  return secret_scan::any_match(text, iban(), [](const re2::StringPiece* groups) { return is_iban(view(groups[1])); });
}

}  // namespace

bool holds_personal_number(std::string_view text) {
  return card_or_mainland_id(text) || hong_kong_id_number(text) || social_security_number_in(text) || iban_in(text) ||
         RE2::PartialMatch(text, passport());
}

}  // namespace orvane::total_recall::learning::secret_numbers
