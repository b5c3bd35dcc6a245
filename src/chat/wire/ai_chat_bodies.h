#pragma once
// The bodies of a single-turn request (a system prompt and one user turn,
// optionally with a screenshot; no tools, no streaming) in the three wire
// formats. An image is the Base64 text of a JPEG, without prefix, and
// counts only when it is not empty. Bodies are sorted-key JSON objects.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "config/ai/provider_records.h"

namespace orvane::chat {

// Anthropic Messages.
nlohmann::json build_ai_chat_anthropic_body(std::string_view system_prompt, std::string_view user_text,
                                            const std::optional<std::string>& image, double temperature,
                                            std::uint32_t token_limit, std::string_view model);
// Gemini generateContent, with the generation settings of the model family.
nlohmann::json build_ai_chat_gemini_body(std::string_view system_prompt, std::string_view user_text,
                                         const std::optional<std::string>& image, double temperature,
                                         std::uint32_t token_limit, std::string_view model);
// The Responses API for a provider whose entry speaks it; Chat Completions for
// every other provider, with its per-model parameters, service tier and,
// when the settings carry one (OpenRouter), its route.
nlohmann::json build_ai_chat_openai_body(std::string_view system_prompt, std::string_view user_text,
                                         const std::optional<std::string>& image, double temperature,
                                         std::uint32_t token_limit, std::string_view model, std::string_view provider,
                                         const std::optional<std::string>& service_tier,
                                         const std::optional<config::OpenRouterRoutePreference>& route);

}  // namespace orvane::chat
