#pragma once
// A failed chat turn as the user sees it: a stable code, a Chinese message
// and, where the provider's own error says more, one redacted line of
// detail. Pure; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/runtime/cancellation_token.h"

namespace orvane::chat {

struct ChatUserError {
  std::string message;
  std::optional<std::string> detail;  // one line, at most 240 characters, secrets and URLs replaced
  std::string_view code;              // "SAFETY", "CONTEXT", "AUTH", ... "API"
  bool operator==(const ChatUserError&) const = default;
};

// The first of the ordered rules whose markers the failure text holds.
ChatUserError classify_chat_error(std::string_view failure);

// `code` and `message` with the detail found in the failure text.
ChatUserError extract_api_error_detail(std::string_view failure, std::string_view code, std::string_view message);

// `lowered` names HTTP status `status` ("api error 429", "status code 503", ...).
bool mentions_http_status(std::string_view lowered, std::uint16_t status);

// The stop was asked for, or the text is "cancelled" in any ASCII case.
bool is_cancellation_error(std::string_view failure, const core::runtime::CancellationToken& stop);

}  // namespace orvane::chat
