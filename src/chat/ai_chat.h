#pragma once
// One single-turn request to a language model: a system prompt and one user
// turn (the instruction, with the selected text or input box above it and
// optionally a screenshot), no tools, no history, no streaming, at most one
// transport retry on a refreshed client. Runs as a task on the runtime; it
// touches nothing but the shared HTTP clients.
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>

#include "chat/wire/answer_readers.h"
#include "config/ai/provider_records.h"
#include "core/result.h"

namespace orvane::chat {

struct AiChatRequest {
  std::string provider{};  // the configured id, compared exactly
  std::optional<std::string> api_key{};
  std::string endpoint{};  // base URL; may be empty
  std::string model{};
  std::string system_prompt{};
  std::string context{};  // selected text or input-box content; may be empty
  std::string question{};
  bool context_is_input_box = false;
  std::optional<std::string> image{};  // Base64 JPEG
  std::optional<std::string> service_tier{};
  std::optional<config::OpenRouterRoutePreference> openrouter_route{};
};

struct AiChatReply {
  std::string text;  // trimmed
  AiChatUsage usage;
};

// The user turn: `question` alone, or under "# 用户指令" after the context
// under "# 选中文本" (or "# 输入框内容").
std::string ai_chat_user_content(const AiChatRequest& request);
// 0.6 for model ids holding "k2.5" or "k2.6" (case-sensitive), else 0.7.
double ai_chat_temperature(std::string_view model);

// The answer, or the message the user sees.
boost::asio::awaitable<Result<AiChatReply>> send_ai_chat_request(AiChatRequest request);

}  // namespace orvane::chat
