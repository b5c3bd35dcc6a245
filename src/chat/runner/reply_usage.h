#pragma once
// The usage a stored chat reply carries: the answer's token counts, its
// cached-token counts and credits when reported, the estimated cost and the
// time since the turn started. Pure.
#include <cstdint>

#include "agent/wire/answer_readers.h"
#include "chat/records.h"

namespace orvane::chat {

TokenUsage chat_reply_usage(const agent::ModelAnswer& answer, std::string_view model, std::uint64_t elapsed_ms);

}  // namespace orvane::chat
