#pragma once
// The typed events of a streamed Responses API answer applied to the shared
// accumulator, and the body of a non-streamed Responses answer built from
// it. Pure.
#include <optional>
#include <string>

#include "chat/streaming/stream_accumulator.h"

namespace orvane::chat {

// Applies one event by its "type"; other types and members of the wrong type change nothing.
std::optional<StreamSnapshot> parse_responses_stream_event(ChatStreamAccumulator& accumulator,
                                                           const orvane::json::Value& event);

// The key a function call is held under: the item's "id", its "call_id",
// the event's "item_id", or "output_" and the event's "output_index".
std::optional<std::string> function_call_item_key(const orvane::json::Value& event, const orvane::json::Value* item);
// The same for a reasoning item: the item's "id", the event's "item_id", or "output_<index>".
std::optional<std::string> reasoning_item_key(const orvane::json::Value& event, const orvane::json::Value& item);
// The call an arguments fragment extends: by the event's key, or the only
// known call when the event names none.
StreamedFunctionCall* function_call_for_delta(ChatStreamAccumulator& accumulator, const orvane::json::Value& event);

// The body of a non-streamed Responses answer; fails on function arguments that are not JSON.
Result<orvane::json::Value> assemble_responses_stream(ChatStreamAccumulator accumulator);

// "llm_terminal_status: Responses event=<type>[ detail=<detail>]" of a
// "response.incomplete" or "response.failed" event.
std::string responses_stream_terminal_status(const orvane::json::Value& event);

}  // namespace orvane::chat
