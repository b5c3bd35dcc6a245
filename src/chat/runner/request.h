#pragma once
// One model request of a chat turn: streamed where the provider's entry
// allows, its text and reasoning shown as they arrive; an ordinary request
// with retries when streaming fails before anything was shown. A failure
// that ends the turn is reported here ("error", the visible part stored) and
// a stop finishes the turn as cancelled. Runs on the turn's task.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "agent/llm_client/llm_request.h"
#include "agent/wire/answer_readers.h"
#include "chat/runner/chat_turn.h"
#include "chat/running_chat.h"
#include "chat/streaming/stream_accumulator.h"
#include "chat/turn_events.h"
#include "json/value.h"

namespace orvane::chat {

struct ChatReply {
  agent::ModelAnswer answer;
  bool streamed = false;  // the streamed route delivered it: its text and reasoning were shown
};

// What the progress of one streamed request has shown so far.
struct StreamProgress {
  bool text_streamed = false;           // a non-empty text went out as "assistant_delta"
  bool visible_output_started = false;  // a snapshot carried text, reasoning or a call
  PartialOutputSlot partial;            // the text last shown
  std::string last_text;
  std::uint64_t last_reasoning_chars = 0;
  bool user_message_unsaved = false;  // the user's message failed to save: the read was stopped
};

// A model request of the turn without tools, on the turn's provider and
// model, its body marked for prompt caching with the session's id.
agent::LlmRequest chat_llm_request(const ChatTurn& turn, std::span<const orvane::json::Value> messages);

// The deltas one snapshot gives, with the progress updated: the text when
// it changed and is not empty, and the reasoning characters that are new.
ChatDeltaFlush on_stream_snapshot(StreamProgress& progress, const StreamSnapshot& snapshot);

// The reply, or none when the turn has already ended (cancelled or
// reported); the error of a failed save of the user's message, awaited
// before anything of the answer is shown.
boost::asio::awaitable<Result<std::optional<ChatReply>>> request_chat_reply(
    ChatTurn& turn, std::vector<orvane::json::Value> messages);

}  // namespace orvane::chat
