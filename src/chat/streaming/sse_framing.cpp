/*
 * Gathers chunks until a block is whole and only then checks its UTF-8, so a character split
 * between two chunks does not fail the read.
 */
#include "chat/streaming/sse_framing.h"

#include "json/read_write.h"

namespace orvane::chat {

Result<std::vector<SseEvent>> SseBuffer::split_sse_events(std::string_view chunk) {
  blocks_.append(chunk);
  std::vector<SseEvent> events;
  while (auto block = blocks_.next_block()) {
    if (!orvane::json::is_valid_utf8(*block)) {
      return fail("Chat streaming SSE UTF-8 parse failed: invalid utf-8 sequence in event block");
    }
    if (auto event = net::parse_sse_block(*block, kChatSseRules)) events.push_back(std::move(*event));
  }
  return events;
}

}  // namespace orvane::chat
