#pragma once
// The one-time activation report of an installation that came through a
// distribution partner, whose installer left "channel_attribution.json" in
// the configuration folder. While the marker is "pending" every start-up
// reports it; once the service accepts, the marker says "reported" for good.
// The start-up step blocks (the start-up thread); the report runs on the runtime.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "account/telemetry/telemetry_context.h"
#include "core/result.h"

namespace orvane::account {

enum class AttributionStatus { pending, reported };

struct AttributionMarker {
  std::uint8_t schema_version = 0;
  std::string source;
  std::string package_id;
  AttributionStatus status = AttributionStatus::pending;
  std::string anonymous_user_id;
  bool is_new_install = false;
  std::optional<std::string> hardware_fingerprint;
};

// Where the machine's id is read from, in order (machine-id(5)).
std::span<const std::filesystem::path> machine_id_files();

// Reads the marker; upgrades an old pending one with the fingerprint of the
// machine id in `id_files`; starts the report of a pending one. An error
// (unreadable marker, failed upgrade) leaves the marker as it was.
Result<void> report_channel_attribution(const TelemetryContext& context,
                                        std::span<const std::filesystem::path> id_files = machine_id_files());

// The fingerprint of this machine: HMAC-SHA256 keyed with the machine id
// over this application's identifier (the id itself never leaves the
// machine), 64 lower-case hex digits; none when no id can be read.
std::optional<std::string> read_machine_fingerprint(std::span<const std::filesystem::path> id_files);

// The marker read from `dir`, its status set to "reported", written back.
Result<void> mark_attribution_reported(const std::filesystem::path& dir);

// The atomic replace of the marker file, pretty-printed with its seven keys.
Result<void> write_attribution_marker(const std::filesystem::path& path, const AttributionMarker& marker);

// The background report of a pending marker; its outcome is only logged.
boost::asio::awaitable<void> post_channel_attribution_activation(AttributionMarker marker, std::filesystem::path dir,
                                                                 std::string app_version);

}  // namespace orvane::account
