#pragma once
// Unpacks a release tarball ("orvane-<version>-linux-<arch>.tar.gz": one
// folder holding bin/, lib/, share/ and VERSION) into the versions folder of
// an installation. Nothing is switched here. Blocking: the blocking pool.
#include <filesystem>
#include <string_view>

#include "core/result.h"
#include "update/install_layout.h"

namespace orvane::update {

// Extracts `package` into "<version>.partial" beside the installed versions,
// refusing absolute names, "..", links that point up or out of their folder,
// hard links and entries other than files, folders and links; checks that
// its VERSION file says `version`; then renames it to versions/<version>. A
// failure leaves no partial folder behind.
Result<void> unpack_release(const std::filesystem::path& package, const InstallLayout& layout, std::string_view version);

}  // namespace orvane::update
