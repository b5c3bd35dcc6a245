// SipHash-1-3 with a zero key, against the values CPython 3.11 gives for the
// same bytes (its string hash is SipHash-1-3, with a zero key when
// PYTHONHASHSEED=0), across the one-block boundary.
#include <gtest/gtest.h>

#include "core/siphash.h"

namespace orvane::core {
namespace {

TEST(SipHash13, MatchesTheReferenceValues) {
  const std::pair<std::string_view, std::uint64_t> cases[] = {
      {"a", 4644417185603328019ULL},
      {"abcdefgh", 4574395652268504554ULL},
      {"hello world, siphash", 10848750596734098677ULL},
  };
  for (const auto& [bytes, expected] : cases) {
    SipHasher13 hasher;
    hasher.write(bytes);
    EXPECT_EQ(hasher.finish(), expected) << bytes;
  }
  SipHasher13 pieces;
  pieces.write("hello wo");
  pieces.write_byte('r');
  pieces.write("ld, siphash");
  EXPECT_EQ(pieces.finish(), 10848750596734098677ULL);
}

}  // namespace
}  // namespace orvane::core
