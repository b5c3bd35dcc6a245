#pragma once
// What happens between "turn/start" and the reply: the app-server's messages
// read one after another (at most 180 s of silence each, Codex's retry
// notices not counting as news; see codex_wait.h), its requests
// answered (dynamic tool calls through the run's registry, everything else by
// the bridge policy), the reply streamed to a sink, usage recorded, the
// thread's messages traced, generated images kept, and one reply chosen when
// the turn completes. One loop for every caller: the voice assistant, the
// chat and learning differ only in the run state and the sink they hand in.
// Runs on the caller's task; the caller stops it by dropping it and closes
// the child afterwards.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "agent/codex/codex_app_server.h"
#include "codex_bridge/codex_run_state.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::agent::codex {

inline constexpr std::chrono::seconds kCodexMessageLimit{180};
// A voice-assistant run as a whole; a chat turn waits on the user and has no bound.
inline constexpr std::chrono::minutes kCodexVoiceRunLimit{10};
inline constexpr std::chrono::hours kCodexUnboundedTurn{24 * 365};
inline constexpr std::string_view kCodexNoReplyText = "Codex app-server 没有返回回复文本";

// The agent messages of a turn: their texts by item id, and the ids in the order first seen.
struct AgentMessageBuffers {
  std::vector<std::string> order;
  std::unordered_map<std::string, std::string> texts;
};

void remember_item_id(AgentMessageBuffers& buffers, const std::string& item_id);
// Appends the piece and gives the current answer.
std::optional<std::string> append_agent_message_delta(AgentMessageBuffers& buffers, const std::string& item_id,
                                                      std::string_view piece);
// The newest message with visible text, trimmed; several messages are never joined.
std::optional<std::string> latest_agent_message_text(const AgentMessageBuffers& buffers);

struct CodexTokenCounts {
  std::uint64_t input = 0;
  std::uint64_t output = 0;
  std::uint64_t cache_read = 0;
  bool operator==(const CodexTokenCounts&) const = default;
};
// The counts of a "thread/tokenUsage/updated" of this turn, when it names any.
std::optional<CodexTokenCounts> apply_codex_token_usage(const json::Value& params, std::string_view turn_id);

// The answer as delivered: pasted, or, after tools already delivered text, a notice of what they delivered.
RespondDelivery codex_reply_from_text(const VisibleActionTracker& visible_actions, std::string text);

boost::asio::awaitable<Result<CodexTurnOutcome>> run_codex_turn_loop(CodexAppServer& session, CodexRunState& state,
                                                                     std::string thread_id, std::string turn_id,
                                                                     CodexTextSink sink);

}  // namespace orvane::agent::codex
