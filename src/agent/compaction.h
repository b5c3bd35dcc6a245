#pragma once
// Keeping a conversation inside its model's context window: once its
// estimate reaches 60 % of the window (or a member model's conversation
// holds 800 messages), the middle of the conversation is replaced by a
// summary the same model writes, or by a text extraction when it cannot,
// between the first message and the six most recent ones. Shared by agent
// runs, learning runs and the chat.
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/ai/provider_records.h"
#include "json/value.h"

namespace orvane::agent {

inline constexpr std::string_view kCompactorPrompt =
    "You are a conversation compactor. Summarize the following conversation history into a concise summary that "
    "preserves all information the AI assistant needs to continue working effectively.\n\nMUST PRESERVE:\n- Active "
    "tasks and their current status (in-progress, blocked, completed)\n- Tool call results that contain data the "
    "assistant may need later\n- Decisions made and their rationale\n- The last thing the user requested and what "
    "was being done about it\n- File paths, IDs, names, and other specific identifiers mentioned\n- Any errors "
    "encountered and how they were resolved\n\nPRIORITIZE recent context over older history. The assistant needs "
    "to know what it was doing, not just what was discussed.\n\nFormat as a structured summary with bullet points. "
    "Be concise but complete.";

// The model that writes the summary: the run's or the chat's own provider.
struct CompactionSummariser {
  std::string provider{};
  std::string base_url{};
  std::string model{};
  std::optional<std::string> api_key{};
  std::optional<config::OpenRouterRoutePreference> openrouter_route{};
};

// Whether `messages` was replaced. It is replaced in one step at the end,
// so an abandoned compaction (the caller's task aborted while the summary
// request runs) leaves it as it was. The summary request is one call of
// send_llm_request, neither retried nor traced; no summariser: text
// extraction only. Never fails.
boost::asio::awaitable<bool> compact_messages(std::vector<json::Value>& messages, std::string model,
                                              std::optional<CompactionSummariser> summariser);

// What the compactor model reads: "User: …", "Assistant: …", "Assistant
// called tool: name(arguments cut to 200)", "Tool result (name): text cut to
// 500 …(N chars total)", joined by blank lines.
std::string format_transcript_for_summary(std::span<const json::Value> messages);
// The summary when the model's fails: "- User: …", "- Assistant: …" (300),
// "- Used tools: a, b", "  Result: …" (200), one per line.
std::string extract_fallback_summary(std::span<const json::Value> messages);
// A non-empty text of a message's content: the string, or the non-empty
// "text" strings of its parts joined with "\n"; none otherwise.
std::optional<std::string> message_content_text(const json::Value* content);
// The text, or its first `max_chars` characters and "..." when longer.
std::string truncate_with_ellipsis(std::string_view text, std::size_t max_chars);

}  // namespace orvane::agent
