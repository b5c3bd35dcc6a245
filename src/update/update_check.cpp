/*
 * Asks for a channel's manifest and streams a package to disk, each through a newly built client
 * that speaks HTTPS only. fetch_release checks the URL, reads the manifest under one overall time
 * limit, has read_release pick the entry for the target keys and passes on a strictly newer
 * version. download_package copies chunks straight into a staging file and has no overall limit,
 * just the client's connect and stall limits. Both paths check the size twice: once as announced,
 * once as the bytes arrive.
 */
#include "update/update_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include "core/platform_info.h"
#include "core/runtime/time.h"
#include "core/version.h"
#include "net/http_client.h"
#include "net/url_parts.h"

namespace orvane::update {

namespace update_check {

using namespace std::chrono_literals;

// A stalled server must not hold the command forever.
constexpr auto kConnectLimit = 30s;
constexpr auto kStallLimit = 60s;
constexpr long kStallBytesPerSecond = 1024;

// Builds a new client on each call. The two callers differ in the Accept value they pass; the
// other headers and the limits are shared.
Result<std::shared_ptr<net::HttpClient>> updater_client(const UpdateService& service, std::string_view accept) {
  net::HttpClientOptions options;
  options.default_headers = {{"Referer", service.base_url},
                             {"Accept", std::string(accept)},
                             {"User-Agent", std::string("orvane-updater/") + kAppVersion}};
  options.connect_timeout = kConnectLimit;
  options.read_timeout = kStallLimit;
  options.read_timeout_min_bytes_per_second = kStallBytesPerSecond;
  options.ca_file = service.ca_file;
  options.https_only = true;  // a redirect to plain http is refused too
  return net::HttpClient::build(std::move(options));
}

// A decimal Content-Length (an optional leading "+"); none otherwise.
std::optional<std::uint64_t> content_length(const net::HttpResponseHead& head) {
  const auto value = net::find_header(head.headers, "Content-Length");
  if (!value) return std::nullopt;
  std::string_view text = *value;
  // from_chars does not take a leading plus, so one is removed by hand: "+42" gives 42, while
  // "++42" still fails.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t length = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  // The whole value must be digits. "12a" stops early, "-1" does not parse as unsigned, and a
  // number beyond 64 bits reports an error. All of these become none, which callers treat as an
  // unannounced size and not as a failure.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return length;
}

// The manifest's text, or none for 204; at most kMaxManifestBytes are kept.
boost::asio::awaitable<Result<std::optional<std::string>>> read_manifest(net::HttpClient& client,
                                                                         net::HttpRequest request) {
  auto stream = co_await client.send_streaming(std::move(request));
  if (!stream) co_return fail(stream.error().message());
  const auto status = stream->head().status;
  if (status == 204) co_return std::optional<std::string>();
  if (status < 200 || status > 299) co_return fail("update server returned status " + std::to_string(status));
  const auto too_large = [] {
    return fail("the update manifest is larger than " + std::to_string(kMaxManifestBytes) + " bytes");
  };
  // Refuses on the announced size before any of the body is read. The header may be absent or
  // wrong, so the loop below counts again.
  if (const auto length = content_length(stream->head()); length && *length > kMaxManifestBytes) co_return too_large();
  std::string body;
  for (;;) {
    auto chunk = co_await stream->next_chunk();
    if (!chunk) co_return fail(chunk.error().message());
    // A failed chunk is a transport error; a chunk that succeeded but holds no value is the end of
    // the body.
    if (!*chunk) break;
    // Tested before appending, so the text never grows past the limit. A manifest of exactly
    // 1,048,576 bytes still passes.
    if (body.size() + (*chunk)->size() > kMaxManifestBytes) co_return too_large();
    body += **chunk;
  }
  co_return std::optional<std::string>(std::move(body));
}

// Owner-only, closed on scope exit.
class StagingFile {
 public:
  // O_TRUNC empties a file left by an earlier attempt, O_NOFOLLOW makes the open fail when the
  // last path component is a symbolic link, and O_CLOEXEC keeps the descriptor out of programs
  // started meanwhile.
  explicit StagingFile(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600)) {}
  ~StagingFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  StagingFile(const StagingFile&) = delete;
  StagingFile& operator=(const StagingFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  // A write may take fewer bytes than offered, so the loop drops the part that was taken and goes
  // on with the rest. A call interrupted by a signal is repeated.
  Result<void> write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return fail(std::string("cannot write the package: ") + std::strerror(errno));
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
  }
  // Call this last: the sync brings out disk errors that write() did not report. The destructor
  // merely closes, so after an early return the file may hold part of a package.
  Result<void> finish() {
    if (::fsync(fd_) != 0) return fail(std::string("cannot store the package: ") + std::strerror(errno));
    return {};
  }

 private:
  int fd_ = -1;
};

}  // namespace update_check

std::string update_endpoint(const UpdateService& service, std::string_view channel) {
  return service.base_url + "/linux/" + std::string(channel) + ".json";
}

// Looks at the URL as given; redirects are covered by https_only in the client.
Result<void> require_https(std::string_view url) {
  auto parts = net::parse_url_parts(url);
  if (!parts) return fail("invalid URL: " + parts.error());
  if (parts->scheme != "https") return fail("the URL scheme must be https, not " + parts->scheme);
  return {};
}

std::vector<std::string> release_target_keys() {
  const std::string target = "linux-" + core::platform_info().arch;
  return {target + "-tarball", target};
}

// Parameters are taken by value because the coroutine's frame then owns them; references could
// dangle once it suspends.
boost::asio::awaitable<Result<std::optional<Release>>> fetch_release(UpdateService service, std::string endpoint,
                                                                     SemVer running, std::chrono::nanoseconds time_limit) {
  if (auto https = require_https(endpoint); !https) co_return fail(std::move(https.error()));
  auto client = update_check::updater_client(service, "application/json");
  if (!client) co_return fail(std::move(client.error()));
  net::HttpRequest request;
  request.url = std::move(endpoint);
  // The limit spans the whole exchange, head and body. The result is nested: empty outside means
  // the time ran out, then comes read_manifest's own failure, then none for a 204. The checks
  // below unwrap it in that order.
  auto manifest = co_await core::runtime::timeout(time_limit, update_check::read_manifest(**client, std::move(request)));
  if (!manifest) {
    // Whole seconds, cut toward zero: a limit of 1500 ms reads as 1 s.
    co_return fail("the update check took longer than " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(time_limit).count()) + " s");
  }
  if (!*manifest) co_return fail(std::move(manifest->error()));
  if (!**manifest) co_return std::optional<Release>();
  const std::vector<std::string> keys = release_target_keys();
  auto release = read_release(***manifest, keys);
  if (!release) co_return fail(std::move(release.error()));
  if (!(release->version > running)) co_return std::optional<Release>();
  co_return std::optional<Release>(std::move(*release));
}

boost::asio::awaitable<Result<void>> download_package(UpdateService service, std::string url,
                                                      std::filesystem::path file, DownloadProgress progress) {
  using namespace update_check;
  if (auto https = require_https(url); !https) co_return fail(std::move(https.error()));
  auto client = updater_client(service, "application/octet-stream");
  if (!client) co_return fail(std::move(client.error()));
  net::HttpRequest request;
  request.url = std::move(url);
  auto stream = co_await (*client)->send_streaming(std::move(request));
  if (!stream) co_return fail(stream.error().message());
  const auto status = stream->head().status;
  if (status < 200 || status > 299) co_return fail("Download request failed with status: " + std::to_string(status));
  const std::optional<std::uint64_t> length = content_length(stream->head());
  if (length && *length > kMaxPackageBytes) {
    co_return fail("the package is larger than " + std::to_string(kMaxPackageBytes) + " bytes");
  }
  // Opened once the status and the announced size are accepted, so a refused response leaves an
  // existing file untouched.
  StagingFile staging(file);
  if (!staging.is_open()) co_return fail("cannot create " + file.string() + ": " + std::strerror(errno));
  std::uint64_t received = 0;
  for (;;) {
    auto chunk = co_await stream->next_chunk();
    if (!chunk) co_return fail(chunk.error().message());
    if (!*chunk) break;
    received += (*chunk)->size();
    // Needed even when a length was announced, since that may not match the body. The test
    // precedes both progress and write, so the chunk that crosses the limit is neither reported
    // nor stored.
    if (received > kMaxPackageBytes) {
      co_return fail("the package is larger than " + std::to_string(kMaxPackageBytes) + " bytes");
    }
    progress((*chunk)->size(), length);
    if (auto written = staging.write(**chunk); !written) co_return fail(std::move(written.error()));
  }
  co_return staging.finish();
}

}  // namespace orvane::update
