#pragma once
// Providers' error texts can carry request URLs and credentials; they are
// redacted before a log line, a record, an event or a failure's detail shows
// them, while the words around them stay readable.
#include <string>
#include <string_view>

namespace orvane::net {

// The one redaction of a provider's words. The HTTP client's "for url (...)"
// notes go; key-like tokens ("Bearer …", "sk-", "xai-", "gsk_", "key-", and
// the other forms services issue: "sk_", "AIza", signed tokens, UUID and
// long hexadecimal keys) become "[REDACTED]"; a value after "api_key",
// "access_token" or "authorization" becomes "name=[REDACTED]", whatever its
// length; every web or WebSocket URL becomes "[URL]". Values after other
// credential names ("\"token\": \"…\"", "password=…") are masked too,
// while ordinary words after them ("token: expired") stay.
std::string redact_provider_error(std::string_view text);

// The HTTP client's "for url (...)" notes removed and every web or WebSocket
// URL masked with "***", then credentials masked as redact_provider_error
// does.
std::string redact_error_urls(std::string_view text);

}  // namespace orvane::net
