#pragma once
// Logging language-model request bodies without blobs, secrets or the user's texts.
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace orvane::net {

// Shortens, recursively and in place, inline images (over 500 bytes) and
// single-line strings over 10,000 bytes to their first 100 characters and
// "...(truncated, N bytes)".
void abbreviate_json_for_log(nlohmann::json& value);

// Replaces, recursively and in place, the values of members whose names
// carry secrets (api_key, token, authorization ...) with "***".
void redact_json_secrets(nlohmann::json& value);

// Replaces, recursively and in place, what the user wrote or said (message
// contents, system prompts with their dictionary and notes, instructions,
// tool arguments, answer texts) with "*** (N chars)"; roles, types, names
// and every other member stay.
void replace_user_texts_by_length(nlohmann::json& value);
// "*** (N chars)": a user's text as a log line may show it.
std::string text_length_for_log(std::string_view text);

// Writes the body, shortened, with secrets masked and user texts replaced
// by their length, as indented JSON at debug level:
// "[AI][<provider>] Request payload:\n<body>". The body itself is never changed.
void log_llm_request_body(std::string_view provider, const nlohmann::json& body);

}  // namespace orvane::net
