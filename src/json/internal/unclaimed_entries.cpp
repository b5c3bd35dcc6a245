/*
 * Keeps set-aside entries to be read later as an object: each take moves the matching ones, in
 * document order, into a new TreeSource that owns them.
 */
#include "json/internal/unclaimed_entries.h"

#include <algorithm>

#include "json/internal/tree_source.h"

namespace orvane::json {
namespace {

template <class Wanted>
std::unique_ptr<Source> take_matching(UnclaimedEntries::Impl& impl, Wanted wanted) {
  Content object;
  object.kind = Kind::object;
  for (auto& [key, value] : impl.entries) {
    if (!value || !wanted(key)) continue;
    object.members.emplace_back(key, std::move(*value));
    // Moving the content out leaves the optional engaged, so it is emptied here and a later take
    // skips the entry.
    value.reset();
  }
  return std::make_unique<TreeSource>(std::move(object), unclaimed_rules);
}

}  // namespace

UnclaimedEntries::UnclaimedEntries() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as deleting it requires.
UnclaimedEntries::~UnclaimedEntries() = default;

std::unique_ptr<Source> UnclaimedEntries::take(std::span<const std::string_view> keys) {
  return take_matching(*impl_, [&](const std::string& key) { return std::ranges::find(keys, key) != keys.end(); });
}

std::unique_ptr<Source> UnclaimedEntries::take_rest() {
  return take_matching(*impl_, [](const std::string&) { return true; });
}

}  // namespace orvane::json
