#pragma once
// Providers' error texts can carry request URLs and credentials; they are
// redacted before a log line, a record, an event or a failure's detail shows
// them, while the words around them stay readable.
#include <string>
#include <string_view>

namespace orvane::net {

// URLs become "***" (the HTTP client's "for url (...)" notes go), stopping
// at the quote or bracket around them so that a JSON body stays readable;
// Bearer and Basic values, keys in the services' forms ("sk-", "sk_",
// "xai-", "gsk_", "AIza", signed tokens, UUID and long hexadecimal keys) and the values after
// credential names ("api_key=…", "\"token\": \"…\"") become "***". Ordinary
// words after such names ("token: expired", "unauthorized: Invalid API key")
// stay.
std::string redact_provider_error(std::string_view text);

}  // namespace orvane::net
