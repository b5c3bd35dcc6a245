/*
 * Walks both paths in step and stops at the first component of outer that inner lacks or spells
 * differently.
 */
#include "core/path_within.h"

namespace orvane::core {

bool path_within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace orvane::core
