#pragma once
// One model exchange of the agent, its compaction or the chat: the body in
// the wire format of the provider's entry, posted on the shared HTTP client
// of the provider's route with its headers and time limit, the answer parsed
// as JSON, and one trace record when the caller gave a trace context. No
// retry (llm_retry.h) and no streaming.
//
// A plain task: aborting the task that awaits it removes the transfer from
// the client's pool at once and records nothing.
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "agent/llm_client/llm_call_trace.h"
#include "agent/wire/answer_readers.h"
#include "config/ai/provider_records.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::agent {

// One model call as its caller describes it. The spans are borrowed: they
// must outlive the awaited call.
struct LlmRequest {
  std::span<const json::Value> messages{};          // the agent conversation
  std::span<const json::Value> tool_definitions{};  // Chat Completions declarations; may be empty
  std::string base_url{};
  std::string model{};
  std::string provider{};
  std::optional<std::string> api_key{};  // for the member service, the login token
  // Chat Completions only.
  std::optional<std::string> service_tier{};
  std::optional<config::OpenRouterRoutePreference> openrouter_route{};
  bool assistant_chat = false;  // the calling run's profile is the assistant chat: long answers
  // The caller's last step on the finished body (the chat's prompt-cache
  // hints); none: the body as the wire format builds it.
  std::function<void(json::Value& body)> finish_body{};
};

// The body of the request in the wire format of the provider's entry, with
// the caller's last step.
json::Value build_llm_request_body(const LlmRequest& request);

// The answer (provider id and JSON body), or one of the texts
// "Agent LLM request failed: …", "API error <code> <phrase>: <snippet>"
// (with " [retry-after:N]" when the server sent a whole number of seconds),
// "Response read error: …" and "Response parse error: …". A 2xx JSON answer
// holding an error object is an answer. No text holds the request URL.
boost::asio::awaitable<Result<ModelAnswer>> send_llm_request(const LlmTraceContext* trace, const LlmRequest& request);

}  // namespace orvane::agent
