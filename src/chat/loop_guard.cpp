/*
 * Detects a model that keeps making the same tool calls with the same outcomes, and builds what
 * the turn needs to end without them. Finished calls go into a short history as hashes; before the
 * next call, is_repeating_tool_call compares that history with the call about to run. The history
 * belongs to the caller, so outcomes must be recorded in call order for the cycle test to hold.
 */
#include "chat/loop_guard.h"

#include "chat/events.h"
#include "json/canonical_hash.h"

namespace orvane::chat {

namespace loop_guard {

// Two rounds of the longest tested cycle, 2 * 3 calls. A shorter history would make the three-call
// test fail every time.
constexpr std::size_t kHistoryLength = 6;
constexpr std::size_t kIterationLimit = 40;
constexpr std::string_view kSkippedOutput = "[Tool execution skipped: repeated unchanged operation paused]";
constexpr std::string_view kSkippedSummary = "未执行：重复操作已暂停";

}  // namespace loop_guard

std::uint64_t tool_outcome_fingerprint(std::uint8_t kind, std::string_view text,
                                       const std::optional<orvane::json::Value>& data) {
  core::SipHasher13 hasher;
  hasher.write_byte(kind);
  hasher.write(text);
  // 0xFF does not occur in UTF-8 text, so it marks where the text ends and the data begins; text
  // moved across that border changes the hashed bytes. Absent data adds nothing after it.
  hasher.write_byte(0xFF);
  if (data) orvane::json::hash_json_value(*data, hasher);
  return hasher.finish();
}

// True when the newest calls are `repetitions` equal rounds and the coming call would open
// another. Both counts must be at least 1, because an empty window would put history[start] past
// the end.
bool repeats_cycle(const RepeatHistory& history, std::string_view tool_name, std::uint64_t arguments_hash,
                   std::size_t cycle_length, std::size_t repetitions) {
  const std::size_t window = cycle_length * repetitions;
  if (history.size() < window) return false;
  const std::size_t start = history.size() - window;
  // Comparing each entry with the one a cycle earlier proves all rounds equal. Outcomes take part,
  // so a call that returns something new breaks the pattern.
  for (std::size_t i = start + cycle_length; i < history.size(); ++i) {
    if (!(history[i] == history[i - cycle_length])) return false;
  }
  // The window holds whole rounds, so the next call would take the place of its first entry. Its
  // outcome is not known yet, so name and arguments decide.
  return history[start].tool_name == tool_name && history[start].arguments_hash == arguments_hash;
}

bool is_repeating_tool_call(const RepeatHistory& history, std::string_view tool_name,
                            const orvane::json::Value& arguments) {
  const std::uint64_t hash = orvane::json::json_value_hash(arguments);
  // After A B A B, a coming A fails at k = 1 because B differs from A, then matches at k = 2: the
  // window is 4 and starts with A.
  for (std::size_t k = 1; k <= 3; ++k) {
    if (repeats_cycle(history, tool_name, hash, k, 2)) return true;
  }
  return false;
}

void record_tool_call_outcome(RepeatHistory& history, std::string tool_name, const orvane::json::Value& arguments,
                              std::uint64_t outcome_fingerprint) {
  // The arguments are hashed as in is_repeating_tool_call; the two must stay the same or no call
  // would match its record.
  history.push_back({std::move(tool_name), orvane::json::json_value_hash(arguments), outcome_fingerprint});
  while (history.size() > loop_guard::kHistoryLength) history.pop_front();
}

std::vector<ContentBlock> repeat_guard_tool_result(core::EventBus& bus, const std::vector<ToolUseBlock>& calls) {
  std::vector<ContentBlock> results;
  for (const auto& call : calls) {
    emit_chat_event(bus, ToolResultEvent{call.id, false, std::string(loop_guard::kSkippedOutput),
                                         std::string(loop_guard::kSkippedSummary)});
    // One result for each call, under the call's own id, so no tool use stays unanswered in the
    // conversation.
    results.push_back(ToolResultBlock{call.id, std::string(loop_guard::kSkippedOutput), true});
  }
  return results;
}

std::string tool_free_finalization_notice(const std::optional<std::string>& tool_name) {
  const std::string reason =
      tool_name ? "a tool-call pattern involving '" + *tool_name +
                      "' was about to repeat a third time with unchanged arguments and outcomes"
                : "the single-run safety limit of " + std::to_string(loop_guard::kIterationLimit) +
                      " model/tool iterations was reached";
  return "RUNTIME FINALIZATION: Tool use is disabled for this response because " + reason +
         ". Respond in the user's language with a concise progress report. "
         "State only work confirmed by the conversation and persisted tool results, distinguish completed work from "
         "remaining work or blockers, and tell the user they can reply \"继续\" to continue in the same conversation. "
         "Do not claim unverified actions and do not attempt to call a tool.";
}

}  // namespace orvane::chat
