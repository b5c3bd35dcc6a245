/*
 * Turns one question into a provider's request and the reply into trimmed text with token counts.
 * send_ai_chat_request builds the URL and body once, posts them, and posts them again if the first
 * attempt ended in a retryable transport error. The reply then passes the HTTP status, JSON
 * parsing, the MiniMax checks where the provider's entry asks for them, and text extraction, in
 * that order. A failure at any stage ends the request with a message for the user.
 */
#include "chat/ai_chat.h"

#include <cstdint>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "ai/answer_parsing.h"
#include "ai/correction_request.h"
#include "ai/providers/provider_registry.h"
#include "ai/request_shaping.h"
#include "chat/log_target.h"
#include "chat/wire/ai_chat_bodies.h"
#include "chat/wire/endpoint_url.h"
#include "core/text.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "net/redaction.h"
#include "net/request_log.h"
#include "net/thinking_tags.h"
#include "net/transport_errors.h"
#include "net/error_redaction.h"

namespace orvane::chat {

namespace {

using nlohmann::json;

constexpr std::uint32_t kMaxOutputTokens = 4096;

struct RouteLabels {
  std::string proxy_mode;
  std::string http_route;
};

RouteLabels route_labels(std::string_view provider) {
  return {std::string(net::proxy_mode_name(net::current_proxy_mode())), net::http_route_for_provider(provider)};
}

// A message built from a service's reply or an error text, as the user sees it.
Result<AiChatReply> user_failure(std::string_view message) {
  return fail(std::string(core::trim_white_space(message)));
}

// Anthropic and Gemini have bodies of their own; the other two wire formats share the OpenAI
// builder, the only one given the service tier and OpenRouter route. With no default case, a wire
// format added later would also end up there.
json request_body(const AiChatRequest& request, std::string_view user_content) {
  const double temperature = ai_chat_temperature(request.model);
  switch (ai::wire_provider(request.provider).wire) {
    case ai::WireFormat::anthropic:
      return build_ai_chat_anthropic_body(request.system_prompt, user_content, request.image, temperature,
                                          kMaxOutputTokens, request.model);
    case ai::WireFormat::gemini:
      return build_ai_chat_gemini_body(request.system_prompt, user_content, request.image, temperature,
                                       kMaxOutputTokens, request.model);
    case ai::WireFormat::chat_completions:
    case ai::WireFormat::responses:
      break;
  }
  return build_ai_chat_openai_body(request.system_prompt, user_content, request.image, temperature, kMaxOutputTokens,
                                   request.model, request.provider, request.service_tier, request.openrouter_route);
}

using Sent = std::expected<net::HttpResponse, net::HttpError>;

// One attempt on the client that is current now.
boost::asio::awaitable<Sent> post(const AiChatRequest& request, const std::string& url, const std::string& body) {
  // Asked for on each attempt, so a retry gets the client put in place by the refresh rather than
  // the one that failed.
  ai::PreparedRequest prepared = ai::provider_auth_headers(request.provider, url, request.api_key);
  prepared.request.body = body;
  co_return co_await prepared.client->send(std::move(prepared.request));
}

}  // namespace

std::string ai_chat_user_content(const AiChatRequest& request) {
  // Without context there are no headings at all. Context abc with question Shorten gives "#
  // 选中文本", abc, a blank line, "# 用户指令" and Shorten, each on its own line.
  if (request.context.empty()) return request.question;
  return fmt::format("{}\n{}\n\n# 用户指令\n{}", request.context_is_input_box ? "# 输入框内容" : "# 选中文本",
                     request.context, request.question);
}

double ai_chat_temperature(std::string_view model) { return ai::is_kimi_k2_thinking_model(model) ? 0.6 : 0.7; }

boost::asio::awaitable<Result<AiChatReply>> send_ai_chat_request(AiChatRequest request) {
  // Refers to the coroutine's own by-value parameter, so it stays valid across every co_await
  // below.
  const std::string& provider = request.provider;
  {
    const RouteLabels labels = route_labels(provider);
    log::debug(kLogTarget,
               "[AI Chat] request_start provider={} model={} context_chars={} question_chars={} has_image={} "
               "proxy_mode={} http_route={}",
               provider, request.model, core::count_chars(request.context), core::count_chars(request.question),
               request.image && !request.image->empty(), labels.proxy_mode, labels.http_route);
  }
  const std::string url = llm_endpoint_url(request.endpoint, provider, request.model, request.api_key);
  const json body = request_body(request, ai_chat_user_content(request));
  log::debug(kLogTarget, "[AI Chat] Request URL: {}", net::redact_url_secrets(url));
  net::log_llm_request_body("ai_chat", body);
  // The replace handler puts U+FFFD in place of invalid UTF-8, where the default would throw. Both
  // attempts send this same text.
  const std::string body_text = body.dump(-1, ' ', false, json::error_handler_t::replace);

  Sent sent = co_await post(request, url, body_text);
  // An HTTP error status such as 500 is still a response, so it isn't retried; this branch needs a
  // failure to get any response, and one of the retryable kind.
  if (!sent && net::is_retryable_transport_error(sent.error())) {
    // Taken before the refresh, so the warning names the route that failed.
    const RouteLabels labels = route_labels(provider);
    const std::string error = net::redact_error_urls(sent.error().message());
    const bool refreshed = net::refresh_http_client_for_provider(provider);
    log::warn(kLogTarget, "[AI Chat] transport_retry provider={} proxy_mode={} http_route={} refreshed_client={} error={}",
              provider, labels.proxy_mode, labels.http_route, refreshed, error);
    // Sent even when refreshed is false. Whatever this attempt returns is final.
    sent = co_await post(request, url, body_text);
    const RouteLabels now = route_labels(provider);
    if (sent) {
      log::info(kLogTarget, "[AI Chat] transport_recovered provider={} proxy_mode={} http_route={}", provider,
                now.proxy_mode, now.http_route);
    } else {
      log::error(kLogTarget, "[AI Chat] request_failed_after_retry provider={} proxy_mode={} http_route={} error={}",
                 provider, now.proxy_mode, now.http_route, net::redact_error_urls(sent.error().message()));
      co_return user_failure(fmt::format("请求失败: {}", net::describe_request_error(sent.error())));
    }
  } else if (!sent) {
    const RouteLabels labels = route_labels(provider);
    log::error(kLogTarget, "[AI Chat] request_failed provider={} proxy_mode={} http_route={} error={}", provider,
               labels.proxy_mode, labels.http_route, net::redact_error_urls(sent.error().message()));
    co_return user_failure(fmt::format("请求失败: {}", net::describe_request_error(sent.error())));
  }

  const net::HttpResponse& response = *sent;
  if (!response.success()) {
    log::error(kLogTarget, "[AI Chat] API error {}: {}", response.status, net::redact_provider_error(response.body));
    co_return user_failure(net::http_status_error_message(response.status, response.body));
  }
  json reply;
  try {
    // Malformed or empty text throws here; catching it turns the exception into an ordinary
    // failure instead of letting it leave the coroutine.
    reply = json::parse(response.body);
  } catch (const json::exception& error) {
    log::error(kLogTarget, "[AI Chat] Failed to parse response: {}", error.what());
    co_return user_failure(fmt::format("解析响应失败: {}", error.what()));
  }

  const ai::LanguageModelProvider& entry = ai::wire_provider(provider);
  // These errors arrive under a successful HTTP status, so they are looked for before extraction,
  // whose general failure message could otherwise hide the service's own.
  if (entry.minimax_reply_signs) {
    if (auto error = ai::minimax_business_error(reply)) {
      log::error(kLogTarget, "[AI Chat] MiniMax business error (code {}): {}", error->code,
               net::redact_provider_error(error->message));
      co_return user_failure(error->message);
    }
    if (ai::minimax_output_sensitive(reply)) co_return user_failure("MiniMax content filtered (output_sensitive)");
  }
  std::optional<std::string> text = extract_response_text(reply, provider);
  if (!text) {
    log::error(kLogTarget, "[AI Chat] Failed to extract content from response: {}",
               reply.dump(-1, ' ', false, json::error_handler_t::replace));
    co_return user_failure("无法提取 AI 回复内容");
  }
  // Stripped before the trimming below, so blank lines left around a removed block go too. Text
  // that ends up empty is still returned as an answer.
  if (entry.answer_strips_thinking) text = net::strip_thinking_tags(*text);

  AiChatReply answer{std::string(core::trim_white_space(*text)), extract_usage_tokens(reply, provider)};
  const AiChatUsage& usage = answer.usage;
  // Logged only when all three counts are present; a partial set still reaches the caller in the
  // answer.
  if (usage.prompt_tokens && usage.completion_tokens && usage.total_tokens)
    log::info(kLogTarget, "[AI Chat] Token usage: prompt={}, completion={}, total={}", *usage.prompt_tokens,
              *usage.completion_tokens, *usage.total_tokens);
  // Counts UTF-8 bytes, not characters: a two-character Chinese answer usually shows as 6.
  log::info(kLogTarget, "[AI Chat] Got response, length: {}", answer.text.size());
  co_return answer;
}

}  // namespace orvane::chat
