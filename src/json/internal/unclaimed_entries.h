#pragma once
// Internal: the storage behind UnclaimedEntries.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/internal/content.h"
#include "json/source.h"

namespace orvane::json {

struct UnclaimedEntries::Impl {
  // Document order; a taken entry is left empty.
  std::vector<std::pair<std::string, std::optional<Content>>> entries;

  void add(std::string key, Content value) { entries.emplace_back(std::move(key), std::move(value)); }
};

}  // namespace orvane::json
