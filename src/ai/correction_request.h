#pragma once
// One correction call: the provider's entry with its resolved settings, the
// system prompt, the limits and the function-call switch. Created by the
// caller with `new_correction_request`, then read-only; never shared between
// calls.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "config/ai/provider_records.h"
#include "core/events.h"
#include "net/http_client.h"
#include "net/http_types.h"

namespace orvane::ai {

using config::OpenRouterRoutePreference;

struct LanguageModelProvider;  // providers/provider_registry.h

// What the provider lookups resolve for one request.
struct ProviderRequestFields {
  std::string model{};
  std::optional<std::string> endpoint{};  // absent: the provider's built-in base URL
  std::optional<std::string> api_key{};   // the login token for the account provider
  std::optional<std::string> api_version{};
  std::optional<std::string> service_tier{};
  std::optional<std::string> reasoning_effort{};
  std::optional<OpenRouterRoutePreference> openrouter_route{};
};

struct CorrectionRequest : ProviderRequestFields {
  const LanguageModelProvider* provider = nullptr;  // the kind's entry
  std::string system_prompt;
  std::uint64_t timeout_secs = 10;
  float temperature = 0.1f;
  std::uint32_t max_output_tokens = 4096;
  bool use_function_call = false;
};

struct TokenUsage {
  std::uint32_t prompt_tokens = 0;
  std::uint32_t completion_tokens = 0;
  std::uint32_t total_tokens = 0;
  bool operator==(const TokenUsage&) const = default;
};

// A provider's answer: the corrected text and its usage when reported.
struct CorrectionResult {
  std::string text;
  std::optional<TokenUsage> usage;
};

// The built-in prompt of the switch (correction prompt when on, organiser
// prompt when off), 10 s, temperature 0.1, 4096 output tokens.
CorrectionRequest new_correction_request(const LanguageModelProvider& provider, ProviderRequestFields fields,
                                         bool use_function_call);

// The only tool of a correction call, as its function object: name,
// description and the parameters schema (status, text, reason).
inline constexpr std::string_view kCorrectionToolName = "return_correction";
nlohmann::json correction_tool_function();

// Tells the windows that the sign-in expired when the error begins with the
// "AUTH_EXPIRED" marker; `events` is null before the application is up.
void notify_auth_expired(std::string_view error, core::EventBus* events);

// A request with the client it is to be sent on.
struct PreparedRequest {
  std::shared_ptr<net::HttpClient> client;
  net::HttpRequest request;
};

// A JSON POST to `url` on the provider's shared client with the
// authentication of its entry's wire format (model_auth_headers; none for a
// blank key) and a 30 s limit; the caller adds the body and sends it.
PreparedRequest provider_auth_headers(std::string_view provider_id, std::string_view url,
                                      const std::optional<std::string>& api_key);

}  // namespace orvane::ai
