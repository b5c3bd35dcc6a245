#include "chat/wire/ai_chat_bodies.h"

#include <nlohmann/json.hpp>

#include "ai/providers/provider_registry.h"
#include "ai/wire/anthropic_wire.h"
#include "ai/wire/chat_completions_wire.h"
#include "ai/wire/gemini_wire.h"
#include "ai/wire/responses_wire.h"

namespace orvane::chat {

namespace {

using nlohmann::json;

// The screenshot, when one is given and not empty.
std::optional<ai::wire::InlineImage> present_image(const std::optional<std::string>& image) {
  if (!image || image->empty()) return std::nullopt;
  return ai::wire::InlineImage{"image/jpeg", *image};
}

}  // namespace

json build_ai_chat_anthropic_body(std::string_view system_prompt, std::string_view user_text,
                                  const std::optional<std::string>& image, double temperature,
                                  std::uint32_t token_limit, std::string_view model) {
  return ai::wire::anthropic_single_turn_body({model, temperature, token_limit}, system_prompt, user_text,
                                              present_image(image));
}

json build_ai_chat_gemini_body(std::string_view system_prompt, std::string_view user_text,
                               const std::optional<std::string>& image, double temperature,
                               std::uint32_t token_limit, std::string_view model) {
  return ai::wire::gemini_single_turn_body({model, temperature, token_limit}, system_prompt, user_text,
                                           present_image(image));
}

json build_ai_chat_openai_body(std::string_view system_prompt, std::string_view user_text,
                               const std::optional<std::string>& image, double temperature, std::uint32_t token_limit,
                               std::string_view model, std::string_view provider,
                               const std::optional<std::string>& service_tier,
                               const std::optional<config::OpenRouterRoutePreference>& route) {
  const ai::LanguageModelProvider& entry = ai::wire_provider(provider);
  const ai::wire::BodyFrame frame{model, temperature, token_limit};
  if (entry.wire == ai::WireFormat::responses)
    return ai::wire::responses_single_turn_body(frame, system_prompt, user_text, present_image(image));
  // A provider that takes no image parts gets no screenshot.
  json body = ai::wire::chat_completions_single_turn_body(frame, system_prompt, user_text,
                                                          entry.takes_images ? present_image(image) : std::nullopt);
  ai::wire::shape_chat_completions_body(body, entry, model, service_tier, route);
  return body;
}

}  // namespace orvane::chat
