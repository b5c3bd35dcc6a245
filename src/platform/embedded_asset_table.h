#pragma once
// The web front end compiled into the executable: a table from path
// ("/index.html", "/assets/main-1a2b3c4d.js") to the file's bytes as one
// Brotli stream. Generated at build time (cmake/embed_assets.cmake); the
// bytes live in read-only data and stay compressed until a page asks for them.
// Read-only after construction; any thread may call.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {

struct AssetEntry {
  std::string_view key;                    // "/" + path in the build output, "/" separators
  std::span<const unsigned char> brotli;   // one complete Brotli stream
};

class EmbeddedAssetTable {
 public:
  // `entries` must be sorted by key (the generator writes them so).
  EmbeddedAssetTable(std::span<const AssetEntry> entries, std::span<const std::string_view> script_hashes)
      : entries_(entries), script_hashes_(script_hashes) {}

  // The decompressed bytes, or nothing when the key is absent or its stream
  // does not decompress. Every call decompresses afresh.
  std::optional<std::string> get(std::string_view key) const;
  std::span<const AssetEntry> entries() const { return entries_; }
  // "'sha256-<base64>'" of every script's uncompressed bytes.
  std::span<const std::string_view> script_hashes() const { return script_hashes_; }

 private:
  const AssetEntry* find(std::string_view key) const;

  std::span<const AssetEntry> entries_;
  std::span<const std::string_view> script_hashes_;
};

struct ResolvedAsset {
  std::string key;
  std::string bytes;
  std::string content_type;
};

// The answer to a request for `path` on the application's own origin: exact
// key, then path + ".html", path + "/index.html", then the main page, so an
// unknown route inside the application yields "index.html". Nothing when even
// that is missing.
std::optional<ResolvedAsset> resolve_asset(const EmbeddedAssetTable& table, std::string_view path);

// Content type by file extension ("text/html", "text/javascript", ...).
std::string content_type_for(std::string_view path);

// The table of the front end's build output (web/, built into the build tree), linked into the application.
const EmbeddedAssetTable& front_end_assets();

}  // namespace orvane::platform
