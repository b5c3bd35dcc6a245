#pragma once
// The release manifest an update server serves per platform and channel, and
// the release it offers this build. Pure; any thread.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "update/semver.h"
#include "update/update_date.h"

namespace orvane::update {

// What a manifest offers one target: the package and its minisign signature.
struct Release {
  SemVer version{};
  std::optional<std::string> notes{};
  std::optional<UpdateDate> pub_date{};
  std::string url{};
  std::string signature{};  // Base64 of the .minisig file
};

// The release that `manifest` offers under the first of `target_keys` it
// has (its single-target form when it has no `platforms`), or why the text
// is no usable manifest.
Result<Release> read_release(std::string_view manifest, std::span<const std::string> target_keys);

}  // namespace orvane::update
