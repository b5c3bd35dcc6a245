/*
 * Checks how a stream of server-sent events is cut into blocks and how a block turns into data and
 * an event name. The cutting cases run under both the plain and the folding rules, which shows
 * where the two agree. Chunks go through an SseBlockBuffer that is drained after each append,
 * while parse_sse_block is tested on single blocks.
 */
#include "net/sse/sse_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::net {
namespace {

constexpr SseRules kPlain{};
constexpr SseRules kFolding{.block_end = SseRules::BlockEnd::blank_line_after_crlf_fold, .empty_data_counts = true};

std::vector<std::string> blocks_of(const SseRules& rules, const std::vector<std::string>& chunks) {
  SseBlockBuffer buffer(rules);
  std::vector<std::string> blocks;
  for (const std::string& chunk : chunks) {
    buffer.append(chunk);
    while (auto block = buffer.next_block()) blocks.emplace_back(*block);
  }
  // The unfinished remainder goes last under a prefix, so each case also states what must stay in
  // the buffer.
  blocks.push_back("rest:" + buffer.rest());
  return blocks;
}

TEST(SseFraming, BlocksEndWhereEachStreamsRulesSay) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> plain;
    std::vector<std::string> folding;
  };
  // Plain rules know only two equal line ends in a row as a separator. "a\n\r\nb" therefore stays
  // whole until folding turns it into "a\n\nb".
  const Case cases[] = {
      {"lf pair", {"a\n\nb"}, {"a", "rest:b"}, {"a", "rest:b"}},
      {"crlf pair", {"a\r\n\r\nb"}, {"a", "rest:b"}, {"a", "rest:b"}},
      {"the earlier separator wins", {"a\r\n\r\nb\n\n"}, {"a", "b", "rest:"}, {"a", "b", "rest:"}},
      {"lf then crlf ends a block only once folded", {"a\n\r\nb"}, {"rest:a\n\r\nb"}, {"a", "rest:b"}},
      {"a carriage return before the blank line", {"a\r\n\n"}, {"a\r", "rest:"}, {"a", "rest:"}},
      {"a separator split across chunks", {"a\r", "\n\r", "\nb"}, {"a", "rest:b"}, {"a", "rest:b"}},
      {"a last carriage return is kept", {"a\r"}, {"rest:a\r"}, {"rest:a\r"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blocks_of(kPlain, c.chunks), c.plain) << c.name;
    EXPECT_EQ(blocks_of(kFolding, c.chunks), c.folding) << c.name;
  }
}

TEST(SseFraming, BlocksReadIntoDataAndEventName) {
  // Spaces after the colon go but trailing ones stay, data lines are joined with a line feed, and
  // the last event name wins.
  EXPECT_EQ(parse_sse_block("event: a\nevent:  b\ndata:  x \nid: 1\n: note\ndata:y", kPlain), (SseEvent{"x \ny", "b"}));
  // An empty data line is skipped under plain rules but adds an empty first line under folding
  // ones.
  EXPECT_EQ(parse_sse_block("data:\ndata: y", kPlain), (SseEvent{"y", std::nullopt}));
  EXPECT_EQ(parse_sse_block("data:\ndata: y", kFolding), (SseEvent{"\ny", std::nullopt}));
  EXPECT_EQ(parse_sse_block("data:", kPlain), std::nullopt);
  EXPECT_EQ(parse_sse_block("data:", kFolding), (SseEvent{"", std::nullopt}));
  EXPECT_EQ(parse_sse_block(": only a comment", kFolding), std::nullopt);
  // A carriage return is dropped only before a line feed, so the final one remains in the data.
  EXPECT_EQ(parse_sse_block("data: a\r\ndata: b\r", kPlain), (SseEvent{"a\nb\r", std::nullopt}));
}

}  // namespace
}  // namespace orvane::net
