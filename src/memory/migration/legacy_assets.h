#pragma once
// Attachments of older versions lie in memory/knowledge/.assets; at setup they
// move into memory/knowledge/assets without overwriting anything, and the
// notes' links to them are rewritten. Runs on the setup thread before
// anything else reads these folders.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace orvane::memory {

struct LegacyAssetMigration {
  std::uint64_t moved = 0;      // files moved into the managed folder
  std::uint64_t updated = 0;    // notes rewritten
  std::uint64_t remaining = 0;  // entries left in the legacy folder
};

// (legacy link, managed link) of one moved file, in the order they moved.
using AttachmentLinkPair = std::pair<std::string, std::string>;

// One pass over the legacy folder of `config_dir`. A failure after some
// files moved still rewrites the links to those files before it is reported,
// since no later pass finds them in the legacy folder again.
Result<LegacyAssetMigration> migrate_legacy_knowledge_assets(const std::filesystem::path& config_dir);

// Copies `source` into the new file `target` (never replacing one), syncs it
// and deletes `source`; a partial copy is deleted.
Result<void> move_legacy_attachment(const std::filesystem::path& source, const std::filesystem::path& target);

// The note text with the destination of every inline link and image that
// equals a pair's legacy link (exactly, "./.assets/...") replaced by its
// managed link; titles, angle brackets and every other byte stay. Links inside
// links are rewritten each on its own, so none is lost.
std::string rewrite_legacy_attachment_links(std::string_view text, const std::vector<AttachmentLinkPair>& pairs);

}  // namespace orvane::memory
