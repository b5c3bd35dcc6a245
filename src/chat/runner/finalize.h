#pragma once
// The two limits of a chat turn: the time budget of one tool call, and the
// last request without tools that ends a turn stopped by the iteration limit
// or the repeat guard with a progress report (a fixed answer when none can
// be had), so the user always gets a reply. Runs on the turn's task.
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <variant>

#include "agent_tools/agent_tool.h"
#include "chat/runner/chat_turn.h"

namespace orvane::chat {

inline constexpr std::string_view kIterationLimitAnswer =
    "这个任务已达到单次运行的安全上限，当前进度已经保留。请回复“继续”，我会在当前对话中接着处理。";
inline constexpr std::string_view kRepeatPausedAnswer =
    "我暂停了任务，因为同一操作在结果没有变化的情况下即将第三次重复。当前进度已经保留；请稍后回复“继续”，或补充新的信息后再试。";

struct ToolTimedOut {};
struct ToolCancelled {};
using ChatToolOutcome = std::variant<agent::ToolOutcome, ToolTimedOut, ToolCancelled>;

// The registry's outcome of the call, unless the stop (checked first) or the
// 120 s budget comes first; the tool's task is then abandoned and unwinds.
boost::asio::awaitable<ChatToolOutcome> execute_chat_tool_with_timeout(ChatTurn& turn, std::string name,
                                                                       orvane::json::Value arguments);

// `paused_tool`: the tool whose repetition stopped the turn; none at the
// iteration limit. Fails only with a failed save.
boost::asio::awaitable<Result<void>> finalize_chat_turn_without_tools(ChatTurn& turn,
                                                                      std::optional<std::string> paused_tool);

}  // namespace orvane::chat
