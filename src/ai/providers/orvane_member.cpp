// The maker's member service, reached with the account's login token: its
// voice-input organiser builds the prompt itself from a revision label, so
// only the text and the user's context are sent.
#include "ai/providers/orvane_member.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "account/account_service.h"
#include "ai/log_target.h"
#include "ai/providers/standard_call.h"
#include "ai/provider_resolution.h"
#include "config/ai/provider_base_urls.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "net/transport_errors.h"

namespace orvane::ai {

// The helpers of this provider alone, named for its file.
namespace orvane_member_provider {

using nlohmann::json;

bool present(const std::optional<std::string>& text) { return text && !core::trim_white_space(*text).empty(); }

void log_request(std::string_view text, std::string_view token, std::string_view revision,
                 const MemberOrganizeContext& context) {
  log::info(kLogTarget,
            "[AI] OrvaneMember voice-input request: text_len={}, has_dict={}, has_pref={}, has_mem={}, has_skills={}, "
            "has_screenshot={}, token_len={}",
            text.size(), present(context.dictionary), present(context.personal_preference),
            present(context.personal_memory), present(context.skills),
            context.screenshot && !context.screenshot->empty(), token.size());
  log::debug(kLogTarget, "[AI] OrvaneMember voice-input request details: {}", describe_member_organize_request(revision));
  log::debug(kLogTarget,
             "[AI] OrvaneMember voice-input system prompt: not sent by desktop; backend builds it from revision={} and "
             "organize_level={}. context_chars: text={}, dictionary={}, personal_preference={}, personal_memory={}, "
             "skills={}, screenshot_bytes={}",
             revision, context.organize_level.value_or("unset"), core::count_chars(text),
             trimmed_char_count(context.dictionary), trimmed_char_count(context.personal_preference),
             trimmed_char_count(context.personal_memory), trimmed_char_count(context.skills),
             context.screenshot ? context.screenshot->size() : 0);
}

// A count of "usage": a non-negative integer, else 0; the low 32 bits.
std::uint32_t usage_count(const json& usage, const char* name) {
  if (!usage.is_object()) return 0;
  const auto found = usage.find(name);
  return found != usage.end() && found->is_number_unsigned() ? static_cast<std::uint32_t>(found->get<std::uint64_t>())
                                                              : 0;
}

boost::asio::awaitable<ProviderResult> organize_for_correction(const ProviderCall& call) {
  const MemberOrganizeContext no_context{};
  co_return co_await organize_with_orvane_member(call.request, call.user_message, kVoiceInputRevision, no_context,
                                                 call.timeout_secs);
}

}  // namespace orvane_member_provider

boost::asio::awaitable<ProviderResult> organize_with_orvane_member(const ProviderRequestFields& request,
                                                                   std::string_view text, std::string_view revision,
                                                                   const MemberOrganizeContext& context,
                                                                   std::uint64_t timeout_secs) {
  using nlohmann::json;
  if (!request.api_key) co_return fail("请先登录账号后再使用会员语音整理");
  const std::string& token = *request.api_key;
  auto body = build_member_organize_body(text, context);
  if (!body) co_return fail(body.error());
  orvane_member_provider::log_request(text, token, revision, context);

  PreparedRequest prepared =
      send_member_organize_request(net::http_client_for_provider("orvane_member"), token, revision, std::move(*body));
  const std::chrono::seconds limit(timeout_secs);
  auto sent = co_await core::runtime::timeout(limit, prepared.client->send_streaming(std::move(prepared.request)));
  if (!sent) {
    const bool refreshed = net::http_clients().refresh_no_proxy_client();
    account::log_account_api_transport_retry("OrvaneMemberVoiceInput", "timeout", refreshed);
    co_return fail("请求超时，请稍后重试");
  }
  if (!*sent) {
    const net::HttpError& error = (*sent).error();
    co_return std::unexpected(ProviderError(
        error.message(), net::is_retryable_transport_error(error) || net::is_retryable_error(error.message())));
  }
  net::HttpBodyStream stream = std::move(**sent);
  const std::uint16_t status = stream.head().status;
  if (status == 401) co_return fail("AUTH_EXPIRED: 登录已过期，请重新登录");
  Result<std::string> bytes = co_await read_body_within(stream, limit);
  if (status < 200 || status > 299)
    co_return fail(std::string(core::trim_white_space(net::http_status_error_message(status, bytes.value_or("")))));
  if (!bytes) co_return fail(fmt::format("Failed to parse response JSON: {}", bytes.error()));
  json reply;
  try {
    reply = json::parse(*bytes);
  } catch (const json::parse_error& error) {
    co_return fail(fmt::format("Failed to parse response JSON: {}", error.what()));
  }
  log::info(kLogTarget, "[AI] OrvaneMember voice-input response: status={} {}", status, net::reason_phrase(status));

  const auto answer = reply.is_object() ? reply.find("text") : reply.end();
  if (!reply.is_object() || answer == reply.end() || !answer->is_string())
    co_return fail("Response missing 'text' field");
  CorrectionResult result{answer->get<std::string>(), std::nullopt};
  if (const auto usage = reply.find("usage"); usage != reply.end()) {
    using orvane_member_provider::usage_count;
    result.usage = TokenUsage{usage_count(*usage, "prompt_tokens"), usage_count(*usage, "completion_tokens"),
                              usage_count(*usage, "total_tokens")};
  }
  log::info(kLogTarget, "[AI] OrvaneMember voice-input: {} chars → {} chars", text.size(), result.text.size());
  co_return result;
}

namespace providers {

extern const LanguageModelProvider orvane_member{
    .id = "orvane_member",
    .listed_at = 1,
    .display_name = "Orvane",
    .default_endpoint = config::kAccountApiBaseUrl,
    .default_model = "orvane-pro",
    .correct = orvane_member_provider::organize_for_correction,
    .endpoint = [](std::string_view base) { return member_agent_endpoint(base, false); },
    .long_output_model = [](std::string_view model) { return model == "orvane-pro"; },
    .cache_control_marks = true,
    .member_service = true,
    .assistant_timeout_secs = 900,
    .model_call_timeout_secs = 180,
};

// The member slot of the earlier brand: it corrects as the member service
// and, on the model wire, posts Chat Completions to its endpoint.
extern const LanguageModelProvider kestova_member{
    .id = "kestova_member",
    .corrects_as = &orvane_member,
};

}  // namespace providers

}  // namespace orvane::ai
