#pragma once
// The chat's model context: the stored conversation (or the history its
// compaction checkpoint stands in for) after the current system prompt, kept
// free of unpaired tool calls, and compacted with the agent's compaction
// once it outgrows its model's window.
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/compaction.h"
#include "chat/records.h"
#include "chat/to_wire.h"
#include "core/clock.h"
#include "core/result.h"
#include "core/runtime/cancellation_token.h"
#include "json/value.h"

namespace orvane::chat {

// One stored message as the model messages of a provider, given the tool
// calls of the messages converted before it.
using ConvertChatMessage = std::function<std::vector<orvane::json::Value>(
    const ChatMessage& message, std::string_view provider, const EarlierToolCalls& earlier_calls)>;

// The chat's requests' converter: `chat_message_to_wire` with images from `config_dir`.
ConvertChatMessage chat_message_converter(const std::filesystem::path& config_dir);

// The system message, then the checkpoint's history when it is still valid
// for `provider` and covers one of the first `count` messages, then the
// converted messages after it (all `count` without a valid checkpoint). The
// flag: a checkpoint that no longer fits was removed from the session.
std::pair<std::vector<orvane::json::Value>, bool> build_chat_context_messages(ChatSession& session, std::size_t count,
                                                                      std::string_view system_prompt,
                                                                      std::string_view provider,
                                                                      const ConvertChatMessage& convert_message);

// Removes tool calls without a result, results without a call and assistant
// messages left with nothing to say; order kept, in place, linear.
void prune_unpaired_tool_calls(std::vector<orvane::json::Value>& messages);

struct ChatContext {
  std::vector<orvane::json::Value> context{};
  bool checkpoint_changed = false;  // the session must be saved
  bool compacted = false;
};

// The chat's step before a model call: the context of the first
// `message_limit` messages, processed images stripped, compacted, pairing
// repaired and, when it compacted, recorded as the session's new checkpoint
// (without the system message: the context always opens with the current
// one). A stop ends it with "cancelled" at once; the session then holds its
// old checkpoint, none (a stale one removed), or the new one, never a part.
boost::asio::awaitable<Result<ChatContext>> compact_chat_context(core::runtime::CancellationToken stop,
                                                                 ChatSession& session, std::size_t message_limit,
                                                                 std::string system_prompt, std::string model,
                                                                 std::string provider,
                                                                 agent::CompactionSummariser summariser,
                                                                 ConvertChatMessage convert_message,
                                                                 const core::Clock& clock = core::system_clock());

}  // namespace orvane::chat
