/*
 * Chooses an output-token ceiling from the model id, with one rule for each family of wire formats
 * and a dispatcher that picks the rule by provider.
 */
#include "agent/wire/output_limits.h"

#include <string>

#include "ai/providers/provider_registry.h"
#include "ai/request_shaping.h"
#include "core/text.h"

namespace orvane::agent {

namespace output_limits_detail {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace output_limits_detail

std::uint32_t openai_output_token_limit(std::string_view model) {
  using output_limits_detail::contains;
  const std::string id = core::unicode_lower(model);
  // The match may be anywhere in the id, so a prefix or suffix does no harm: "openai/GPT-4o-mini"
  // gives 16384, while "gpt-3.5-turbo" matches nothing and gives 8192. The conditional applies to
  // the whole chain of tests.
  return contains(id, "gpt-4o") || contains(id, "gpt-4.1") || contains(id, "o3") || contains(id, "o4") ? 16384 : 8192;
}

std::uint32_t anthropic_output_token_limit(std::string_view model) {
  using output_limits_detail::contains;
  const std::string id = core::unicode_lower(model);
  // "claude-3-5-sonnet" gives 16384, and "claude-3-opus" gives 8192.
  return contains(id, "claude-4") || contains(id, "claude-3-5") ? 16384 : 8192;
}

// 8192 is the starting value, which the shared Gemini rule raises for models that need more.
std::uint32_t gemini_output_token_limit(std::string_view model) { return ai::gemini_min_output_tokens(model, 8192); }

std::uint32_t default_output_token_limit(std::string_view provider_id, std::string_view model) {
  switch (ai::wire_provider(provider_id).wire) {
    case ai::WireFormat::anthropic:
      return anthropic_output_token_limit(model);
    case ai::WireFormat::gemini:
      return gemini_output_token_limit(model);
    case ai::WireFormat::responses:
    case ai::WireFormat::chat_completions:
      // Responses and Chat Completions share the OpenAI rule after the switch.
      break;
  }
  return openai_output_token_limit(model);
}

}  // namespace orvane::agent
