#pragma once
// One chat turn on the local Codex program: the program found and probed,
// an isolated home holding only the linked or copied sign-in, one app-server
// child, the handshake, an ephemeral thread offering the chat's tools, one
// turn with the text and the attached images, the turn loop, the turn's
// records appended to the chat's lists, the child stopped and the home
// deleted. The chat drops the operation to stop it: the child is killed,
// the home deleted, nothing appended and nothing logged.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/codex/codex_discovery.h"
#include "agent/codex/codex_home.h"
#include "agent/codex/codex_params.h"
#include "codex_bridge/codex_run_state.h"
#include "config/ai/ai_settings.h"
#include "core/result.h"

namespace orvane::agent::codex {

inline constexpr std::string_view kCodexLaunchFailed = "无法启动本机 Codex，请检查连接状态后重试";
inline constexpr std::string_view kCodexTurnFailed = "本机 Codex 执行失败，请检查模型、推理强度和速度设置后重试";

struct CodexChatTurnRequest {
  std::string system_prompt;  // opens the thread's developer instructions
  std::string prompt_text;    // the earlier conversation and the current message, as text
  std::vector<std::string> images_base64;  // the attached images' data; blank ones are left out
  std::string model_spec;                  // "model" or "model:effort"; empty: the default
  std::optional<std::string> reasoning_effort;
  CodexHomeMode home_mode = CodexHomeMode::system;
  std::optional<std::filesystem::path> config_dir;
  config::CodexNetworkSettings network;
  std::shared_ptr<ToolRegistry> tool_registry;
  std::shared_ptr<ToolContext> tool_context;
  core::EventBus* events = nullptr;
  std::string run_id;  // "chat_" and a version 4 UUID
  CodexTextSink text_sink;
  CodexApprovalRequester request_approval;  // the chat's approval panel
  // The chat's record lists, borrowed for the turn; this turn's records are appended.
  std::vector<ToolExecutionTrace>* tool_executions = nullptr;
  std::vector<LocalCodexTraceEvent>* codex_events = nullptr;
  std::chrono::milliseconds probe_limit = kProbeTimeLimit;
};

// The turn loop's outcome, or the one short text the chat shows.
boost::asio::awaitable<Result<CodexTurnOutcome>> run_codex_chat_turn(CodexChatTurnRequest request);

// "chat_" and a new version 4 UUID.
std::string new_codex_chat_run_id();

}  // namespace orvane::agent::codex
