#include "chat/wire/endpoint_url.h"

#include "ai/providers/model_wire.h"

namespace orvane::chat {

std::string llm_endpoint_url(std::string_view base, std::string_view provider, std::string_view model,
                             const std::optional<std::string>& api_key) {
  return ai::model_endpoint_url(ai::wire_provider(provider), base, model, api_key);
}

}  // namespace orvane::chat
