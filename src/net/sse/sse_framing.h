#pragma once
// Server-sent events cut out of a growing buffer and read into their data
// and event name. Only complete blocks are cut, so a chunk that ends inside
// an event costs nothing until the rest arrives; a multi-byte UTF-8
// character never holds "\n" or "\r", so no block splits one. The streams
// that read events disagree at the edges (where a block ends, whether an
// empty "data:" value counts), so each says which rules it follows. Pure.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::net {

struct SseRules {
  enum class BlockEnd {
    blank_line,                 // the earlier of "\n\n" and "\r\n\r\n"
    blank_line_after_crlf_fold  // every "\r\n" read as "\n" first, then "\n\n"
  };
  BlockEnd block_end = BlockEnd::blank_line;
  bool empty_data_counts = false;  // a "data:" line with no value still makes an event
};

struct SseEvent {
  std::string data;                  // the event's "data:" values joined with "\n"
  std::optional<std::string> event;  // its last "event:" value
  bool operator==(const SseEvent&) const = default;
};

// The event of one block: its lines, "\r\n" read as "\n" (the last line
// keeps a final "\r"); comment lines skipped; values after "data:" and
// "event:" without leading white space. None when no data value counts.
std::optional<SseEvent> parse_sse_block(std::string_view block, const SseRules& rules);

// Bytes of one stream not yet cut into blocks, owned by one reader.
class SseBlockBuffer {
 public:
  explicit SseBlockBuffer(SseRules rules) : rules_(rules) {}

  void append(std::string_view chunk);
  // The next complete block, without its separator, and taken off the
  // buffer; valid until the next append. None while no block is complete.
  std::optional<std::string_view> next_block();
  // What is left once the stream ended: the unfinished tail.
  std::string rest() const;
  std::size_t pending_bytes() const { return bytes_.size() - start_ + (held_cr_ ? 1 : 0); }

 private:
  SseRules rules_;
  std::string bytes_;
  std::size_t start_ = 0;  // bytes before it are cut already
  bool held_cr_ = false;   // a "\r" at the end of the last chunk, folding only: the next may begin with "\n"
};

}  // namespace orvane::net
