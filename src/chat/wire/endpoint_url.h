#pragma once
// Where a chat, agent or assistant-test request is posted: the provider's
// base URL with the path its table entry gives (its wire format's, or its
// own). Provider ids compare exactly.
#include <optional>
#include <string>
#include <string_view>

namespace orvane::chat {

// ai::model_endpoint_url for the entry of `provider`.
std::string llm_endpoint_url(std::string_view base, std::string_view provider, std::string_view model,
                             const std::optional<std::string>& api_key);

}  // namespace orvane::chat
