#pragma once
// Asking the update server for the release of a channel, and downloading
// its package. Every request goes through a client of the updater's own
// (never the shared client set), HTTPS only, with a "Referer" of the
// update server's origin. Runtime workers.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "update/manifest.h"
#include "update/update_service.h"

namespace orvane::update {

// The largest package accepted.
inline constexpr std::uint64_t kMaxPackageBytes = 512ull * 1024 * 1024;
// The largest manifest accepted, and the longest a whole check may take: an
// endless or trickling manifest ends the check instead of growing or holding it.
inline constexpr std::uint64_t kMaxManifestBytes = 1024 * 1024;
inline constexpr std::chrono::seconds kCheckTimeLimit{120};

// "<base>/linux/<channel>.json".
std::string update_endpoint(const UpdateService& service, std::string_view channel);
// Update traffic goes over HTTPS only: why `url` is refused, if it is.
Result<void> require_https(std::string_view url);

// The manifest keys of this build's package, most specific first:
// "linux-<arch>-tarball", then "linux-<arch>".
std::vector<std::string> release_target_keys();

// The release the endpoint offers when it is newer than `running`; none when
// the server has nothing newer (204, or an equal or older version). The
// failure is the updater's own text.
boost::asio::awaitable<Result<std::optional<Release>>> fetch_release(
    UpdateService service, std::string endpoint, SemVer running, std::chrono::nanoseconds time_limit = kCheckTimeLimit);

// One received piece: its length, and the size the server announced (none
// without a decimal Content-Length).
using DownloadProgress = std::function<void(std::uint64_t chunk_length, std::optional<std::uint64_t> content_length)>;

// Streams the package into `file` (created owner-only, replaced), reporting
// each piece; refuses more than kMaxPackageBytes and a URL that is not HTTPS.
boost::asio::awaitable<Result<void>> download_package(UpdateService service, std::string url,
                                                      std::filesystem::path file, DownloadProgress progress);

}  // namespace orvane::update
