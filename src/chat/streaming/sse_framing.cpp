#include "chat/streaming/sse_framing.h"

#include "core/text.h"
#include "json/read_write.h"

namespace orvane::chat {

namespace sse_framing {

// Where the first separator ends the block: its start and length, or none.
std::optional<std::pair<std::size_t, std::size_t>> find_separator(std::string_view pending) {
  const std::size_t lf = pending.find("\n\n");
  const std::size_t crlf = pending.size() >= 4 ? pending.find("\r\n\r\n") : std::string_view::npos;
  if (lf == std::string_view::npos && crlf == std::string_view::npos) return std::nullopt;
  if (crlf != std::string_view::npos && (lf == std::string_view::npos || crlf < lf)) return std::pair{crlf, 4u};
  return std::pair{lf, 2u};
}

// The event of one block, or none when it has no data.
std::optional<SseEvent> parse_block(std::string_view block) {
  std::string text;
  text.reserve(block.size());
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (block[i] == '\r' && i + 1 < block.size() && block[i + 1] == '\n') continue;
    text.push_back(block[i]);
  }
  SseEvent out;
  bool has_data = false;
  std::string_view rest = text;
  while (true) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() != ':') {
      if (line.size() >= 6 && line.starts_with("event:")) {
        out.event = std::string(core::trim_white_space_start(line.substr(6)));
      } else if (line.starts_with("data:")) {
        const std::string_view value = core::trim_white_space_start(line.substr(5));
        if (!value.empty()) {
          if (has_data) out.data.push_back('\n');
          out.data.append(value);
          has_data = true;
        }
      }
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (!has_data) return std::nullopt;
  return out;
}

}  // namespace sse_framing

Result<std::vector<SseEvent>> SseBuffer::split_sse_events(std::string_view chunk) {
  // Framed bytes are dropped only now and then, so a long stream is not copied per event.
  if (start_ > 0 && start_ * 2 >= bytes_.size()) {
    bytes_.erase(0, start_);
    start_ = 0;
  }
  bytes_.append(chunk);
  std::vector<SseEvent> events;
  while (pending_bytes() > 1) {
    const std::string_view pending = std::string_view(bytes_).substr(start_);
    const auto separator = sse_framing::find_separator(pending);
    if (!separator) break;
    const std::string_view block = pending.substr(0, separator->first);
    start_ += separator->first + separator->second;
    if (!orvane::json::is_valid_utf8(block)) {
      return fail("Chat streaming SSE UTF-8 parse failed: invalid utf-8 sequence in event block");
    }
    if (auto event = sse_framing::parse_block(block)) events.push_back(std::move(*event));
  }
  return events;
}

}  // namespace orvane::chat
