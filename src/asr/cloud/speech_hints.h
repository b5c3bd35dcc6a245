#pragma once
// Short Chinese hints for raw transport and service failures of the cloud
// speech services, and the small text tests behind them. Pure; any thread.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane::asr::cloud {

// The first matching keyword rule's hint (case-sensitive: server error,
// time-out, 401, 403, refused, name resolution, reset or aborted, encoding);
// the text unchanged when none matches.
std::string humanize_cloud_asr_error(std::string_view text);

// Whether `text` contains a keyword as written, or with ASCII letters of
// both lower-cased.
bool contains_any_keyword_ci(std::string_view text, std::span<const std::string_view> keywords);

// Aliyun's input-traffic limit ("input traffic exceeds", "2560kb/s" ...).
bool is_aliyun_traffic_limit_error(std::string_view text);

// The top-level "message" of a JSON body, else "error"."message"; none when
// that is not a non-empty string or the body is not JSON.
std::optional<std::string> json_body_error_message(std::string_view body);

}  // namespace orvane::asr::cloud
