#pragma once
// The local Codex route of a chat turn: the whole reply comes from one turn
// of the locally installed Codex program. The bridge supplies the turn
// itself; the chat hands it the prepared prompt parts and stores the reply.
// Runs on the turn's task.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/tool_context.h"
#include "agent/tools/tool_registry.h"
#include "ai/provider_resolution.h"
#include "chat/records.h"
#include "core/result.h"

namespace orvane::chat {

struct ChatTurn;

struct CodexChatTurnInput {
  std::string run_id;     // "chat_" and a v4 UUID
  std::string home_mode;  // "managed" or "system"
  ai::ProviderRequestSettings selection;
  std::string system_prompt;
  std::string history_prompt;
  std::vector<Attachment> attachments;
  std::shared_ptr<agent::ToolRegistry> registry;
  std::shared_ptr<agent::ToolContext> tool_context;
  // The whole reply text so far, trimmed; called on the turn's task.
  std::function<void(const std::string&)> text_sink;
};

struct CodexChatReply {
  std::string text;
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  std::uint64_t cached_input_tokens = 0;
  std::optional<double> credits;
};

// The bridge's turn; a failure text is shown classified.
using CodexChatTurnRunner = std::function<boost::asio::awaitable<Result<CodexChatReply>>(CodexChatTurnInput)>;

// The route after the turn's set-up.
boost::asio::awaitable<Result<void>> run_codex_chat_route(ChatTurn& turn, const CodexChatTurnRunner& run_codex,
                                                          std::string text, std::vector<Attachment> attachments);

}  // namespace orvane::chat
