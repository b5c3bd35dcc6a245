#pragma once
// Numbers that prove themselves by a check digit: a mainland resident ID
// (17 digits, a birth date, the ISO 7064 check character) and a payment card
// (a card network's leading digits, 13 to 19 digits, the Luhn check),
// however the digits are grouped: whole, in blanks, dots, slashes or
// hyphens, or over two lines. Pure.
#include <cstddef>
#include <utility>
#include <vector>

#include "total_recall/learning/masking_units.h"

namespace orvane::total_recall::learning::check_digit_numbers {

// The [first, last) unit ranges of every such number, in order.
std::vector<std::pair<std::size_t, std::size_t>> number_spans(const std::vector<masking_units::Unit>& units);

}  // namespace orvane::total_recall::learning::check_digit_numbers
