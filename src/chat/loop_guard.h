#pragma once
// The repeat guard of a chat turn: the last six tool calls as name, argument
// hash and outcome fingerprint, and the test before each call whether it
// would start the third round of a cycle of one, two or three calls that
// already repeated twice unchanged. The turn then ends with a tool-free
// answer. Pure apart from the skipped calls' events.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/records.h"
#include "json/value.h"

namespace orvane::core {
class EventBus;
}

namespace orvane::chat {

struct RepeatHistoryEntry {
  std::string tool_name;
  std::uint64_t arguments_hash = 0;
  std::uint64_t outcome_fingerprint = 0;
  bool operator==(const RepeatHistoryEntry&) const = default;
};

using RepeatHistory = std::deque<RepeatHistoryEntry>;  // oldest first, at most 6

// Outcome kinds of the fingerprint: a result (1), an error or a time-out (0).
inline constexpr std::uint8_t kOutcomeResult = 1;
inline constexpr std::uint8_t kOutcomeError = 0;

std::uint64_t tool_outcome_fingerprint(std::uint8_t kind, std::string_view text,
                                       const std::optional<orvane::json::Value>& data);

bool repeats_cycle(const RepeatHistory& history, std::string_view tool_name, std::uint64_t arguments_hash,
                   std::size_t cycle_length, std::size_t repetitions);
bool is_repeating_tool_call(const RepeatHistory& history, std::string_view tool_name,
                            const orvane::json::Value& arguments);
void record_tool_call_outcome(RepeatHistory& history, std::string tool_name, const orvane::json::Value& arguments,
                              std::uint64_t outcome_fingerprint);

// The skipped results of the paused call and the later calls of its answer,
// each announced by a failed "tool_result" event.
std::vector<ContentBlock> repeat_guard_tool_result(core::EventBus& bus, const std::vector<ToolUseBlock>& calls);

// The instruction of the turn's last, tool-free request: after the guard
// paused `tool_name`'s pattern, or (without a name) at the iteration limit.
std::string tool_free_finalization_notice(const std::optional<std::string>& tool_name);

}  // namespace orvane::chat
