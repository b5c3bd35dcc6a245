#pragma once
// Logging language-model request bodies without blobs or secrets.
#include <nlohmann/json_fwd.hpp>

#include <string_view>

namespace orvane::net {

// Shortens, recursively and in place, inline images (over 500 bytes) and
// single-line strings over 10,000 bytes to their first 100 characters and
// "...(truncated, N bytes)".
void abbreviate_json_for_log(nlohmann::json& value);

// Replaces, recursively and in place, the values of members whose names
// carry secrets (api_key, token, authorization ...) with "***".
void redact_json_secrets(nlohmann::json& value);

// Writes the body, shortened and with secrets masked, as indented JSON at
// debug level: "[AI][<provider>] Request payload:\n<body>". The body itself
// is never changed.
void log_llm_request_body(std::string_view provider, const nlohmann::json& body);

}  // namespace orvane::net
