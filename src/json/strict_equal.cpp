/*
 * Compares two JSON values recursively. Numbers are settled first by kind and then by value,
 * arrays and objects recurse into their members, and nlohmann's own equality decides the rest.
 */
#include "json/strict_equal.h"

namespace orvane::json {

namespace strict_equal {

enum class NumberKind { not_a_number, non_negative, negative, floating };

NumberKind kind_of(const Value& value) {
  switch (value.type()) {
    case Value::value_t::number_unsigned:
      return NumberKind::non_negative;
    case Value::value_t::number_integer:
      // The sign decides, not the storage type: a 5 stored as signed equals a 5 stored as
      // unsigned.
      return value.get<std::int64_t>() < 0 ? NumberKind::negative : NumberKind::non_negative;
    case Value::value_t::number_float:
      return NumberKind::floating;
    default:
      return NumberKind::not_a_number;
  }
}

}  // namespace strict_equal

bool strictly_equal(const Value& a, const Value& b) {
  using strict_equal::NumberKind;
  const NumberKind kind = strict_equal::kind_of(a);
  // Entered when either side is a number, so 1 against "1" fails the kind check and the type
  // comparison below never sees numbers.
  if (kind != NumberKind::not_a_number || strict_equal::kind_of(b) != NumberKind::not_a_number) {
    if (kind != strict_equal::kind_of(b)) return false;
    switch (kind) {
      case NumberKind::non_negative:
        return a.get<std::uint64_t>() == b.get<std::uint64_t>();
      case NumberKind::negative:
        return a.get<std::int64_t>() == b.get<std::int64_t>();
      default:
        return a.get<double>() == b.get<double>();  // NaN != NaN
    }
  }
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Value::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!strictly_equal(a[i], b[i])) return false;
      }
      return true;
    }
    case Value::value_t::object: {
      if (a.size() != b.size()) return false;
      for (auto it = a.begin(); it != a.end(); ++it) {
        // With equal sizes and unique keys, finding each key of `a` in `b` also rules out extra
        // keys in `b`.
        auto other = b.find(it.key());
        if (other == b.end() || !strictly_equal(*it, *other)) return false;
      }
      return true;
    }
    default:
      return a == b;
  }
}

}  // namespace orvane::json
