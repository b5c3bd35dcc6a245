// MiniMax, with its pay-as-you-go and token-plan keys: the forced-tool call
// with MiniMax's token limit, temperature range and thinking switch, and
// its own business-error and sensitive-output signs in the reply.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "ai/answer_parsing.h"
#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

namespace {

using nlohmann::json;

std::optional<std::string> minimax_reply_check(const json& reply) {
  if (auto error = minimax_business_error(reply))
    return fmt::format("MiniMax API error (code {}): {}", error->code, error->message);
  if (minimax_output_sensitive(reply)) return "MiniMax content filtered (output_sensitive)";
  return std::nullopt;
}

const StandardCall kMinimaxCall{
    .log_label = "MiniMax",
    .message_label = "MiniMax",
    .missing_setting = requires_api_key<kMinimaxCall>,
    .url =
        [](const CorrectionRequest& request) {
          return chat_completions_url(base_url(request, language_model_provider(request.provider)));
        },
    .body =
        [](const ProviderCall& call) {
          json body = chat_completions_body(call, MessageForm::parts, ToolChoice::forced);
          apply_minimax_request_params(body, call.request.model);
          return body;
        },
    .reply_check = minimax_reply_check,
    .logs_payload = true,
    .logs_reply = true,
};

// Both ids travel on the "minimax" client.
std::string minimax_client(const CorrectionRequest&) { return "minimax"; }

}  // namespace

const LanguageModelProvider minimax{
    .kind = CorrectorProvider::MiniMax,
    .id = "minimax",
    .default_endpoint = config::kMiniMaxBaseUrl,
    .default_model = "MiniMax-M3",
    .strips_thinking = true,
    .correct = standard_correction<kMinimaxCall, minimax>,
};

const LanguageModelProvider minimax_token_plan{
    .kind = CorrectorProvider::MiniMaxTokenPlan,
    .id = "minimax_token_plan",
    .default_endpoint = config::kMiniMaxBaseUrl,
    .default_model = "MiniMax-M3",
    .strips_thinking = true,
    .client_id = minimax_client,
    .correct = standard_correction<kMinimaxCall, minimax_token_plan>,
};

}  // namespace orvane::ai::providers
