#pragma once
// The failure text of a result, or "" when it succeeded.
#include <string>

#include "core/result.h"

namespace orvane::test {

template <class T>
std::string error_of(const Result<T>& result) {
  return result ? std::string() : result.error();
}

}  // namespace orvane::test
