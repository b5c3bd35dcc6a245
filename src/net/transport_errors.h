#pragma once
// What every HTTP caller says about a failed exchange: the user's message
// for a status or a transport failure, whether a failure is worth a client
// refresh and one retry, content-safety refusals, and URLs kept out of texts.
#include <cstdint>
#include <string>
#include <string_view>

#include "net/error_redaction.h"  // redact_error_urls, beside the texts it cleans
#include "net/http_types.h"

namespace orvane::net {

// The message for a non-success response: the body's own `message` (or
// `error.message`) when it is a non-empty string, else one per status.
std::string http_status_error_message(std::uint16_t status, std::string_view body);

// The message for a request that produced no response.
std::string describe_request_error(const HttpError& error);

// Time-outs, connect failures and errors whose one-line description names
// a transport problem.
bool is_retryable_transport_error(const HttpError& error);
// The same test for an error known only by its (outermost) message.
bool is_retryable_error(std::string_view message);

// Whether the provider refused the content (a content filter, a content or
// usage policy, a safety block) rather than the caller or the account.
bool is_content_safety_error(std::string_view message);

// What the user reads when the model service could not be reached at all
// (refused, reset, no route, a failed name lookup), wherever the failure shows.
inline constexpr std::string_view kConnectionFailureMessage = "无法连接模型服务，请检查网络、代理或服务地址";
// Whether a failure text, in any ASCII case, says the service could not be reached.
bool is_connection_failure(std::string_view failure);

}  // namespace orvane::net
