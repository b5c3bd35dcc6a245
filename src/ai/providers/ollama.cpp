// A local Ollama server. A correction goes through its native chat API:
// plain messages, no streaming and no thinking, the sampling settings under
// "options"; the model wire uses its OpenAI-compatible root.
#include <nlohmann/json.hpp>

#include "ai/answer_parsing.h"
#include "ai/providers/provider_registry.h"
#include "ai/providers/standard_call.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

extern const LanguageModelProvider ollama{
    .id = "ollama",
    .listed_at = 22,
    .display_name = "Ollama",
    .default_endpoint = config::kOllamaBaseUrl,
    .default_model = "llama3.2",
    .strips_thinking = true,
    .correction =
        {
            .log_label = "Ollama",
            .url = [](const CorrectionRequest& request) { return join_path_once(base_url(request, ollama), "/api/chat"); },
            .messages = MessageForm::plain,
            .shape_body =
                [](nlohmann::json& body, const ProviderCall& call) {
                  body["options"] = {{"num_predict", call.max_output_tokens},
                                     {"temperature", static_cast<double>(call.temperature)}};
                  body.erase("max_tokens");
                  body.erase("temperature");
                  body["stream"] = false;
                  body["think"] = false;
                },
            // A key changes nothing.
            .auth_headers = [](const CorrectionRequest&, std::string_view) { return net::HttpHeaders{}; },
            // Ollama's own counters first, then a Chat Completions "usage".
            .usage = [](const nlohmann::json& reply) -> std::optional<TokenUsage> {
              if (auto usage = parse_ollama_usage(reply)) return usage;
              return parse_token_usage(reply);
            },
            .logs_payload = true,
            .logs_reply = true,
        },
    .endpoint =
        [](std::string_view base) {
          // A base entered as Ollama's OpenAI-compatible root must not get "/v1" twice.
          if (base.ends_with("/v1")) base.remove_suffix(3);
          return join_path_once(base, "/v1/chat/completions");
        },
    .request_params = [](nlohmann::json& body, std::string_view) { body["think"] = false; },
    .answer_strips_thinking = true,
    .local_server = true,
};

}  // namespace orvane::ai::providers
