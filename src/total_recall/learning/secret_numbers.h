#pragma once
// A person's numbers: payment card numbers, mainland and Hong Kong identity
// card numbers, US social security numbers, IBANs, passport and travel
// permit (港澳通行证) numbers,
// each by its shape and check digit or by the label before it. A number the
// words just before it call an order, a parcel or a date is none of them. Pure.
#include <string_view>

namespace orvane::total_recall::learning::secret_numbers {

bool holds_personal_number(std::string_view text);

}  // namespace orvane::total_recall::learning::secret_numbers
