#include "account/telemetry/channel_attribution.h"

#include <array>
#include <chrono>
#include <system_error>
#include <utility>

#include "account/account_request.h"
#include "core/atomic_file.h"
#include "core/config_dir.h"
#include "core/digest.h"
#include "core/platform_info.h"
#include "core/read_file.h"
#include "core/runtime/blocking.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "core/version.h"
#include "json/record.h"
#include "log/log.h"
#include "net/http_client.h"

namespace orvane::account {

namespace channel_attribution {

constexpr std::string_view kAttributionLogTarget = "orvane_desktop_lib::channel_attribution";
constexpr std::string_view kMarkerName = "channel_attribution.json";
constexpr std::uint8_t kSchemaVersion = 2;
constexpr auto kReportLimit = std::chrono::seconds(10);
// What the machine id is keyed over, so the fingerprint is this application's alone.
constexpr std::string_view kFingerprintPurpose = "orvane.desktop.channel-attribution";

const std::array<std::filesystem::path, 2> kMachineIdFiles = {"/etc/machine-id", "/var/lib/dbus/machine-id"};

struct ActivationPayload {
  std::string source;
  std::string package_id;
  std::string anonymous_user_id;
  std::optional<std::string> hardware_fingerprint;
  bool is_new_install = false;
  std::string app_version;
  std::string platform;
  std::string arch;
};

}  // namespace channel_attribution

}  // namespace orvane::account

template <>
struct orvane::json::EnumTraits<orvane::account::AttributionStatus> {
  static constexpr std::pair<orvane::account::AttributionStatus, std::string_view> variants[] = {
      {orvane::account::AttributionStatus::pending, "pending"},
      {orvane::account::AttributionStatus::reported, "reported"}};
};

template <>
struct orvane::json::RecordTraits<orvane::account::AttributionMarker> {
  using R = orvane::account::AttributionMarker;
  static constexpr std::string_view name = "AttributionMarker";
  static constexpr auto fields = std::tuple{
      field("schema_version", &R::schema_version), field("source", &R::source), field("package_id", &R::package_id),
      field("status", &R::status), field("anonymous_user_id", &R::anonymous_user_id),
      field("is_new_install", &R::is_new_install), field("hardware_fingerprint", &R::hardware_fingerprint, defaulted)};
};

template <>
struct orvane::json::RecordTraits<orvane::account::channel_attribution::ActivationPayload> {
  using R = orvane::account::channel_attribution::ActivationPayload;
  static constexpr std::string_view name = "ActivationPayload";
  static constexpr auto fields = std::tuple{
      field("source", &R::source), field("package_id", &R::package_id),
      field("anonymous_user_id", &R::anonymous_user_id),
      field("hardware_fingerprint", &R::hardware_fingerprint, omit_when_absent),
      field("is_new_install", &R::is_new_install), field("app_version", &R::app_version),
      field("platform", &R::platform), field("arch", &R::arch)};
};

namespace orvane::account {

namespace channel_attribution {

Result<std::optional<AttributionMarker>> read_marker(const std::filesystem::path& path) {
  auto bytes = core::read_file_bytes(path);
  if (!bytes) {
    if (core::is_not_found(bytes.error())) return std::optional<AttributionMarker>();
    return fail(bytes.error().message());
  }
  auto marker = json::read_text<AttributionMarker>(*bytes);
  if (!marker) return fail(marker.error());
  return std::optional<AttributionMarker>(std::move(*marker));
}

}  // namespace channel_attribution

std::span<const std::filesystem::path> machine_id_files() { return channel_attribution::kMachineIdFiles; }

std::optional<std::string> read_machine_fingerprint(std::span<const std::filesystem::path> id_files) {
  std::string failure = "no machine id file";
  for (const auto& file : id_files) {
    auto bytes = core::read_file_bytes(file);
    if (!bytes) {
      failure = file.string() + ": " + bytes.error().message();
      continue;
    }
    const std::string_view id = core::trim_white_space(*bytes);
    if (!id.empty()) return core::hmac_sha256_hex(id, channel_attribution::kFingerprintPurpose);
    failure = file.string() + ": empty";
  }
  log::warn(channel_attribution::kAttributionLogTarget, "[HardwareFingerprint] Failed to read machine id: {}", failure);
  log::warn(channel_attribution::kAttributionLogTarget, "[HardwareFingerprint] Failed to get hardware ID");
  return std::nullopt;
}

Result<void> write_attribution_marker(const std::filesystem::path& path, const AttributionMarker& marker) {
  if (!path.has_parent_path()) return fail("channel attribution marker has no parent directory");
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return fail(error.message());
  return core::write_file_atomically(path, json::write_pretty(marker));
}

Result<void> mark_attribution_reported(const std::filesystem::path& dir) {
  const auto path = dir / channel_attribution::kMarkerName;
  auto marker = channel_attribution::read_marker(path);
  if (!marker) return fail(marker.error());
  if (!*marker) return fail("channel attribution marker is gone");
  (*marker)->status = AttributionStatus::reported;
  return write_attribution_marker(path, **marker);
}

boost::asio::awaitable<void> post_channel_attribution_activation(AttributionMarker marker, std::filesystem::path dir,
                                                                 std::string app_version) {
  using namespace channel_attribution;
  const core::PlatformInfo& platform = core::platform_info();
  const ActivationPayload payload{marker.source,         marker.package_id,       marker.anonymous_user_id,
                                  marker.hardware_fingerprint, marker.is_new_install, std::move(app_version),
                                  platform.platform,     platform.arch};
  net::HttpClientOptions options;
  options.default_headers = {{"Accept", "*/*"}};
  options.timeout = kReportLimit;
  auto client = net::HttpClient::build(std::move(options));
  Result<void> outcome;
  if (!client) {
    outcome = fail(std::move(client.error()));
  } else {
    net::HttpRequest request;
    request.method = "POST";
    request.url = account_url("/v1/channel-attributions/activate");
    request.headers = {{"Content-Type", "application/json"}};
    request.body = json::write_compact(payload);
    auto sent = co_await core::runtime::timeout(kReportLimit, (*client)->send_streaming(std::move(request)));
    if (!sent) {
      outcome = fail("operation timed out after 10 s");
    } else if (!*sent) {
      outcome = fail((*sent).error().message());
    } else if (const auto status = (*sent)->head().status; status < 200 || status > 299) {
      outcome = fail("channel attribution server returned HTTP " + status_text(status));
    } else {
      auto mark = [&dir] { return mark_attribution_reported(dir); };
      outcome = co_await core::runtime::spawn_blocking(std::move(mark));
    }
  }
  if (!outcome) {
    log::warn(kAttributionLogTarget, "[ChannelAttribution] Report deferred: {}", outcome.error());
    co_return;
  }
  log::info(kAttributionLogTarget, "[ChannelAttribution] activation reported source={}", marker.source);
}

Result<void> report_channel_attribution(const TelemetryContext& context,
                                        std::span<const std::filesystem::path> id_files) {
  auto dir = core::app_config_dir();
  if (!dir) return fail(dir.error());
  const auto path = *dir / channel_attribution::kMarkerName;
  auto read = channel_attribution::read_marker(path);
  if (!read) return fail(read.error());
  if (!*read || (*read)->status == AttributionStatus::reported) return {};
  AttributionMarker marker = std::move(**read);
  if (marker.schema_version < channel_attribution::kSchemaVersion) {
    marker.schema_version = channel_attribution::kSchemaVersion;
    marker.hardware_fingerprint = read_machine_fingerprint(id_files);
    if (auto written = write_attribution_marker(path, marker); !written) return fail(written.error());
  }
  (void)context.runtime->spawn(post_channel_attribution_activation(std::move(marker), std::move(*dir), kAppVersion));
  return {};
}

}  // namespace orvane::account
