#pragma once
// The parts of a model request that follow from the provider's entry and its
// wire format alone: where the request is posted and how it authenticates.
// Correction, the chat, the agent and the assistant test all take them from
// here, so a base URL is joined the same way everywhere.
#include <optional>
#include <string>
#include <string_view>

#include "ai/providers/provider_registry.h"
#include "net/http_types.h"

namespace orvane::ai {

// The base without its trailing "/", then the entry's own path or its wire
// format's, joined once (a base that already ends in it keeps one): Chat
// Completions "/chat/completions", Responses "/responses" (in place of a
// "/chat/completions"), Anthropic "/messages", Gemini
// "/models/<model>:generateContent?key=<key>" with the model and the key
// escaped (the key in the query: log it only through net::redact_url_secrets).
std::string model_endpoint_url(const LanguageModelProvider& entry, std::string_view base, std::string_view model,
                               const std::optional<std::string>& api_key);

// The authentication headers of `wire` for a key: "x-api-key" and
// "anthropic-version" for Anthropic, none for Gemini (its key is in the URL),
// "Authorization: Bearer <key>" otherwise.
net::HttpHeaders model_auth_headers(WireFormat wire, std::string_view api_key);

}  // namespace orvane::ai
