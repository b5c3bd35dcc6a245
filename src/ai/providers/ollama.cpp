// A local Ollama server through its native chat API: plain messages, no
// streaming and no thinking, the sampling settings under "options".
#include <nlohmann/json.hpp>

#include "ai/answer_parsing.h"
#include "ai/providers/provider_entries.h"
#include "ai/providers/standard_call.h"
#include "ai/request_shaping.h"
#include "config/ai/provider_base_urls.h"

namespace orvane::ai::providers {

namespace {

using nlohmann::json;

json ollama_body(const ProviderCall& call) {
  json body = chat_completions_body(call, MessageForm::plain, ToolChoice::forced);
  body["options"] = {{"num_predict", call.max_output_tokens}, {"temperature", static_cast<double>(call.temperature)}};
  body.erase("max_tokens");
  body.erase("temperature");
  body["stream"] = false;
  body["think"] = false;
  return body;
}

// Ollama's own counters first, then a Chat Completions "usage".
std::optional<TokenUsage> ollama_usage(const json& reply) {
  if (auto usage = parse_ollama_usage(reply)) return usage;
  return parse_token_usage(reply);
}

const StandardCall kOllamaCall{
    .log_label = "Ollama",
    .message_label = "Ollama",
    // Joined once: an endpoint entered with the path, or with a "/" after
    // it, must not get a second one.
    .url = [](const CorrectionRequest& request) { return join_path_once(base_url(request, ollama), "/api/chat"); },
    .body = ollama_body,
    .auth_headers = [](const CorrectionRequest&, std::string_view) { return net::HttpHeaders{}; },  // a key changes nothing
    .usage = ollama_usage,
    .logs_payload = true,
    .logs_reply = true,
};

}  // namespace

const LanguageModelProvider ollama{
    .kind = CorrectorProvider::Ollama,
    .id = "ollama",
    .default_endpoint = config::kOllamaBaseUrl,
    .default_model = "llama3.2",
    .credential = CredentialRule::none,
    .strips_thinking = true,
    .correct = standard_correction<kOllamaCall, ollama>,
};

}  // namespace orvane::ai::providers
