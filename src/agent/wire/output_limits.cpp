#include "agent/wire/output_limits.h"

#include <string>

#include "ai/providers/provider_registry.h"
#include "core/text.h"

namespace orvane::agent {

std::uint32_t default_output_token_limit(std::string_view provider_id, std::string_view model) {
  const std::string id = core::unicode_lower(model);
  const auto has = [&](std::string_view part) { return id.find(part) != std::string::npos; };
  switch (ai::wire_provider(provider_id).wire) {
    case ai::WireFormat::anthropic:
      return has("claude-4") || has("claude-3-5") ? 16384 : 8192;
    case ai::WireFormat::gemini:
      return has("gemini-3") && (has("-pro") || has("pro-latest")) ? 32768 : 8192;
    case ai::WireFormat::responses:
    case ai::WireFormat::chat_completions:
      break;
  }
  return has("gpt-4o") || has("gpt-4.1") || has("o3") || has("o4") ? 16384 : 8192;
}

}  // namespace orvane::agent
