#pragma once
// The chat stream's events framed out of its growing byte buffer: a block
// that is not UTF-8 fails the read. Pure.
#include <string_view>
#include <vector>

#include "core/result.h"
#include "net/sse/sse_framing.h"

namespace orvane::chat {

using SseEvent = net::SseEvent;  // its event name is unused by the readers

// Bytes received and not yet framed, owned by one stream read.
class SseBuffer {
 public:
  // Appends `chunk` and returns the events it completed, in stream order. A
  // block that is not UTF-8 fails the call (it is dropped from the buffer,
  // and the events framed before it in this call are not returned).
  Result<std::vector<SseEvent>> split_sse_events(std::string_view chunk);

  std::size_t pending_bytes() const { return blocks_.pending_bytes(); }

 private:
  static constexpr net::SseRules kChatSseRules{};
  net::SseBlockBuffer blocks_{kChatSseRules};
};

}  // namespace orvane::chat
