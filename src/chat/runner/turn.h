#pragma once
// One chat turn, the body of the task a chat message starts: the user
// message stored (or a retry checked), the turn's tools, context and system
// prompt built once, then model replies and their tool calls in turn until
// the model answers without tools, at most 40 times (then one tool-free
// answer), or one turn of the local Codex program. The window follows on
// "chat-event"; the result is only the command's outcome.
#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent_tools/tool_sets.h"
#include "ai/provider_resolution.h"
#include "chat/records.h"
#include "chat/runner/chat_turn.h"
#include "chat/runner/codex_route.h"
#include "config/app_config.h"
#include "core/result.h"
#include "core/runtime/cancellation_token.h"

namespace orvane::chat {

inline constexpr std::string_view kUnsafeRetry = "当前消息无法安全重试，请重新发送";

// What the chat message hands its turn.
struct ChatTurnRequest {
  std::filesystem::path config_dir;
  ai::ProviderRequestSettings selection;
  std::string text;
  std::vector<Attachment> attachments;
  bool append_user_message = true;  // false: answer the last stored user message again
  core::runtime::CancellationToken cancel;
  std::shared_ptr<ChatStopExit> stop_exit = std::make_shared<ChatStopExit>();
};

// What the application lends every turn.
struct ChatTurnEnvironment {
  ChatTurnServices services;
  // A copy of the live configuration; fails when it cannot be read.
  std::function<Result<config::AppConfig>()> current_app_config;
  // The local Codex program's turn; empty: the Codex bridge's.
  CodexChatTurnRunner run_codex;
  // The chat's tools; none: the chat's own set.
  std::optional<agent::ChatToolFactories> tools{};
  // Gives the tools' context the desktop (clipboard, URL opener, application
  // state); empty: tools that need them fail.
  std::function<void(agent::ToolContext&)> attach_desktop{};
};

// Whether the model is offered the Total Recall context: the feature on and
// its page shown, for a signed-in account.
bool offers_total_recall_context(const config::AppConfig& config);

// Success also for a stopped turn and for a failure already shown as "error".
boost::asio::awaitable<Result<void>> run_chat_turn(ChatTurnEnvironment environment, ChatTurnRequest request);

}  // namespace orvane::chat
