// MiniMax, with its pay-as-you-go and token-plan keys.
#include "ai/providers/provider_entries.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

const LanguageModelProvider minimax{
    .kind = CorrectorProvider::MiniMax,
    .id = "minimax",
    .default_endpoint = config::kMiniMaxBaseUrl,
    .default_model = "MiniMax-M3",
    .strips_thinking = true,
};

const LanguageModelProvider minimax_token_plan{
    .kind = CorrectorProvider::MiniMaxTokenPlan,
    .id = "minimax_token_plan",
    .default_endpoint = config::kMiniMaxBaseUrl,
    .default_model = "MiniMax-M3",
    .strips_thinking = true,
};

}  // namespace orvane::ai::providers
