#pragma once
// Whether one path lies inside another, compared as written.
#include <filesystem>

namespace orvane::core {

// `inner` is `outer` or lies below it, component by component: "/a/b" lies
// inside "/a", not inside "/ab". A trailing separator of `outer` counts for nothing.
bool path_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace orvane::core
