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

const std::string* present_image(const std::optional<std::string>& image) {
  return image && !image->empty() ? &*image : nullptr;
}

json responses_form(std::string_view system_prompt, std::string_view user_text, const std::string* image,
                    double temperature, std::uint32_t token_limit, std::string_view model) {
  using namespace ai::wire;
  json parts = json::array({responses_input_text(user_text)});
  if (image) parts.push_back(responses_input_image(jpeg_data_url(*image)));
  return responses_body({model, temperature, token_limit}, system_prompt,
                                  json::array({responses_message("user", std::move(parts))}));
}

json chat_completions_form(std::string_view system_prompt, std::string_view user_text, const std::string* image,
                           double temperature, std::uint32_t token_limit, std::string_view model,
                           std::string_view provider, const std::optional<std::string>& service_tier,
                           const std::optional<config::OpenRouterRoutePreference>& route) {
  using namespace ai::wire;
  const ai::LanguageModelProvider& entry = ai::wire_provider(provider);
  // A provider that takes no image parts gets no screenshot.
  json content = user_text;
  if (image && entry.takes_images)
    content = json::array({chat_completions_text_part(user_text), chat_completions_image_part(jpeg_data_url(*image))});
  json body = chat_completions_body(
      {model, temperature, token_limit},
      json::array({chat_completions_message("system", system_prompt), chat_completions_message("user", std::move(content))}));
  // Only OpenRouter's settings carry a route.
  shape_chat_completions_body(body, entry, model, service_tier, route);
  return body;
}

}  // namespace

std::string jpeg_data_url(std::string_view base64) { return "data:image/jpeg;base64," + std::string(base64); }

json build_ai_chat_anthropic_body(std::string_view system_prompt, std::string_view user_text,
                                  const std::optional<std::string>& image, double temperature,
                                  std::uint32_t token_limit, std::string_view model) {
  using namespace ai::wire;
  json content = user_text;
  if (const std::string* data = present_image(image))
    content = json::array({anthropic_text_block(user_text), anthropic_image_block("image/jpeg", *data)});
  return anthropic_body({model, temperature, token_limit}, system_prompt,
                        json::array({anthropic_message("user", std::move(content))}));
}

json build_ai_chat_gemini_body(std::string_view system_prompt, std::string_view user_text,
                               const std::optional<std::string>& image, double temperature,
                               std::uint32_t token_limit, std::string_view model) {
  using namespace ai::wire;
  json parts = json::array({gemini_text_part(user_text)});
  if (const std::string* data = present_image(image)) parts.push_back(gemini_inline_data_part("image/jpeg", *data));
  return gemini_body({model, temperature, token_limit}, system_prompt,
                     json::array({gemini_content("user", std::move(parts))}));
}

json build_ai_chat_openai_body(std::string_view system_prompt, std::string_view user_text,
                               const std::optional<std::string>& image, double temperature, std::uint32_t token_limit,
                               std::string_view model, std::string_view provider,
                               const std::optional<std::string>& service_tier,
                               const std::optional<config::OpenRouterRoutePreference>& route) {
  const std::string* data = present_image(image);
  if (ai::wire_provider(provider).wire == ai::WireFormat::responses)
    return responses_form(system_prompt, user_text, data, temperature, token_limit, model);
  return chat_completions_form(system_prompt, user_text, data, temperature, token_limit, model, provider, service_tier,
                               route);
}

}  // namespace orvane::chat
