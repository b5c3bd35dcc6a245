#pragma once
// A failed call of a model service as the chat shows it: one stable code
// and one Chinese message per class of failure and, where the provider's
// own error says more, one redacted line of its words as the detail. The
// provider test, the voice assistant and speech say it in their own texts.
// Pure; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::net {

struct ModelFailure {
  std::string message;
  std::optional<std::string> detail;  // one line, at most 240 characters, redacted (redact_provider_error)
  std::string_view code;              // "SAFETY", "CONTEXT", "AUTH", ... "API"
  bool operator==(const ModelFailure&) const = default;
};

// The code of the last rule, which takes every failure no other rule names.
inline constexpr std::string_view kUnclassifiedFailureCode = "API";

// The first of the ordered rules whose markers or statuses the failure text holds.
ModelFailure classify_model_failure(std::string_view failure);

// `lowered` names HTTP status `status` ("api error 429", "status code 503", ...).
bool mentions_http_status(std::string_view lowered, std::uint16_t status);

}  // namespace orvane::net
