// MiniMax, with its pay-as-you-go and token-plan keys: MiniMax's token
// limit, temperature range and thinking switch, and its own business-error
// and sensitive-output signs in the reply.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "ai/answer_parsing.h"
#include "ai/providers/provider_registry.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

namespace minimax_detail {

bool long_output_model(std::string_view model) { return model == "minimax-m2" || model.starts_with("minimax-m2."); }

}  // namespace minimax_detail

extern const LanguageModelProvider minimax{
    .id = "minimax",
    .listed_at = 9,
    .display_name = "MiniMax",
    .default_endpoint = config::kMiniMaxBaseUrl,
    .default_model = "MiniMax-M3",
    .strips_thinking = true,
    .correction =
        {
            .log_label = "MiniMax",
            .shape_body = [](nlohmann::json& body,
                             const ProviderCall& call) { apply_minimax_request_params(body, call.request.model); },
            .reply_check = [](const nlohmann::json& reply) -> std::optional<std::string> {
              if (auto error = minimax_business_error(reply))
                return fmt::format("MiniMax API error (code {}): {}", error->code, error->message);
              if (minimax_output_sensitive(reply)) return "MiniMax content filtered (output_sensitive)";
              return std::nullopt;
            },
            .logs_payload = true,
            .logs_reply = true,
        },
    .request_params = apply_minimax_request_params,
    .long_output_model = minimax_detail::long_output_model,
    .answer_strips_thinking = true,
    .minimax_reply_signs = true,
};

// The token plan's key on the same host; both travel on the "minimax" client.
extern const LanguageModelProvider minimax_token_plan{
    .id = "minimax_token_plan",
    .listed_at = 10,
    .display_name = "MiniMax Token Plan",
    .default_endpoint = config::kMiniMaxBaseUrl,
    .default_model = "MiniMax-M3",
    .strips_thinking = true,
    .client_id = [](const CorrectionRequest&) { return std::string("minimax"); },
    .correction = minimax.correction,
    .request_params = apply_minimax_request_params,
    .long_output_model = minimax_detail::long_output_model,
    .answer_strips_thinking = true,
    .minimax_reply_signs = true,
};

}  // namespace orvane::ai::providers
