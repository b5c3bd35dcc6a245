/*
 * Each call to next() picks the earlier of two deadlines, reads one line within it, parses it and
 * notes whether it was a retry notice. That note is carried to the following call, where it
 * decides whether the gap starts afresh. The overall end is fixed at construction and does not
 * move.
 */
#include "agent/codex/codex_wait.h"

#include <algorithm>

#include "core/runtime/runtime.h"

namespace orvane::agent::codex {

namespace codex_wait {

std::chrono::steady_clock::time_point now() {
  // Needs a current runtime, and the constructor calls this too, so a CodexWait must be created on
  // one.
  return core::runtime::Runtime::require_current("CodexWait").clock().now_monotonic();
}

// The words of an "error" notification that says Codex will try again.
std::optional<std::string> retry_notice_of(const json::Value& message) {
  const json::Value* method = json::find_member(message, "method");
  const json::Value* params = json::find_member(message, "params");
  if (method == nullptr || *method != "error" || params == nullptr) return std::nullopt;
  const json::Value* again = json::find_member(*params, "willRetry");
  if (again == nullptr || !again->is_boolean() || !again->get<bool>()) return std::nullopt;
  const json::Value* error = json::find_member(*params, "error");
  const json::Value* text = error ? json::find_member(*error, "message") : nullptr;
  // A notice without words yields an empty string, not none: it still counts as a retry, but
  // next() keeps the earlier words.
  return text && text->is_string() ? text->get<std::string>() : std::string();
}

}  // namespace codex_wait

CodexWait::CodexWait(std::chrono::milliseconds gap, std::chrono::milliseconds overall)
    : gap_(gap), gap_end_(codex_wait::now() + gap), overall_end_(codex_wait::now() + overall) {}

boost::asio::awaitable<Result<json::Value>> CodexWait::next(CodexAppServer& session) {
  // With a gap of 60 s and a call at 0 s, a retry notice at 50 s leaves 10 s for an immediate next
  // call, while an ordinary message at 50 s would move the end to 110 s.
  if (!retrying_) gap_end_ = codex_wait::now() + gap_;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(gap_end_, overall_end_) -
                                                                          codex_wait::now());
  // Once a deadline has passed, `left` is zero or negative; the floor of 1 ms still allows one
  // brief read, whose own error reaches the caller.
  auto line = co_await next_codex_message(session, std::max(left, std::chrono::milliseconds(1)));
  if (!line) co_return fail(line.error());
  auto message = parse_codex_response_json(*line);
  if (!message) co_return fail(message.error());
  auto notice = codex_wait::retry_notice_of(*message);
  retrying_ = notice.has_value();
  if (notice && !notice->empty()) retry_notice_ = std::move(*notice);
  co_return message;
}

std::string with_codex_notice(std::string_view failure, const std::optional<std::string>& notice) {
  if (!notice) return std::string(failure);
  return std::string(failure) + "（Codex：" + *notice + "）";
}

}  // namespace orvane::agent::codex
