#include "net/sse/sse_framing.h"

#include "core/text.h"

namespace orvane::net {

namespace sse_framing {

struct Separator {
  std::size_t at;
  std::size_t length;
};

std::optional<Separator> find_separator(std::string_view pending, SseRules::BlockEnd block_end) {
  const std::size_t lf = pending.find("\n\n");
  const std::size_t crlf = block_end == SseRules::BlockEnd::blank_line && pending.size() >= 4
                               ? pending.find("\r\n\r\n")
                               : std::string_view::npos;
  if (lf == std::string_view::npos && crlf == std::string_view::npos) return std::nullopt;
  if (crlf != std::string_view::npos && (lf == std::string_view::npos || crlf < lf)) return Separator{crlf, 4};
  return Separator{lf, 2};
}

// One pass from left to right: a "\r" right before a "\n" is dropped.
void append_crlf_folded(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
}

}  // namespace sse_framing

std::optional<SseEvent> parse_sse_block(std::string_view block, const SseRules& rules) {
  std::string text;
  text.reserve(block.size());
  sse_framing::append_crlf_folded(text, block);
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
        if (!value.empty() || rules.empty_data_counts) {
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

void SseBlockBuffer::append(std::string_view chunk) {
  // Cut bytes are dropped only now and then, so a long stream is not copied per event.
  if (start_ > 0 && start_ * 2 >= bytes_.size()) {
    bytes_.erase(0, start_);
    start_ = 0;
  }
  if (rules_.block_end == SseRules::BlockEnd::blank_line) {
    bytes_.append(chunk);
    return;
  }
  std::string joined = held_cr_ ? "\r" : "";
  joined.append(chunk);
  held_cr_ = joined.ends_with('\r');
  if (held_cr_) joined.pop_back();
  sse_framing::append_crlf_folded(bytes_, joined);
}

std::optional<std::string_view> SseBlockBuffer::next_block() {
  const std::string_view pending = std::string_view(bytes_).substr(start_);
  const auto separator = sse_framing::find_separator(pending, rules_.block_end);
  if (!separator) return std::nullopt;
  start_ += separator->at + separator->length;
  return pending.substr(0, separator->at);
}

std::string SseBlockBuffer::rest() const {
  std::string tail = bytes_.substr(start_);
  if (held_cr_) tail.push_back('\r');
  return tail;
}

}  // namespace orvane::net
