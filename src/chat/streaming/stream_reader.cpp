/*
 * Drives one streamed answer from raw chunks to its end. Chunks are framed into a queue; each step
 * pops events, applies them to the accumulator and stops at the first one that changes what the
 * observer sees or ends the read. The end comes from [DONE], a failure, or the caller reporting
 * that the body is over, and assembly then moves the accumulator away, so nothing may be read from
 * this object afterwards. Two marks are kept apart: one counts progress of the answer, the other
 * suppresses repeated snapshots.
 */
#include "chat/streaming/stream_reader.h"

#include <fmt/format.h>

#include <utility>

#include "chat/streaming/responses_stream.h"
#include "chat/streaming/terminal_status.h"
#include "core/text.h"
#include "json/read_write.h"

namespace orvane::chat {

namespace stream_reader {

using orvane::json::Value;

// A null reason does not count, as chunks before the last commonly carry "finish_reason": null.
bool has_finish_reason(const Value& chunk) {
  const Value* choices = orvane::json::find_member(chunk, "choices");
  if (!choices || !choices->is_array()) return false;
  for (const Value& choice : *choices) {
    const Value* reason = orvane::json::find_member(choice, "finish_reason");
    if (reason && !reason->is_null()) return true;
  }
  return false;
}

const std::string* event_type(const Value& event) {
  const Value* type = orvane::json::find_member(event, "type");
  return type && type->is_string() ? &type->get_ref<const std::string&>() : nullptr;
}

// What an event can change in the answer being assembled, compared before
// and after it; the sizes of the growing parts stand for their contents.
struct AnswerMark {
  std::uint64_t text_revision = 0;
  std::size_t reasoning_size = 0;
  std::size_t calls = 0;
  std::size_t call_bytes = 0;
  std::size_t reasoning_items = 0;
  // These flags record only the first arrival; a later id, reason or usage that replaces an
  // earlier one does not count as a change.
  bool response_id = false;
  bool finish_reason = false;
  bool usage = false;
  bool completed = false;
  bool operator==(const AnswerMark&) const = default;
};

// The extra 1 tells an empty part from an absent one: absent gives 0, "" gives 1, "abc" gives 4.
std::size_t call_bytes(const std::optional<std::string>& part) { return part ? part->size() + 1 : 0; }

AnswerMark answer_mark(const ChatStreamAccumulator& accumulator, bool completed) {
  AnswerMark mark{.text_revision = accumulator.text_revision,
                  .reasoning_size = accumulator.reasoning.size(),
                  .calls = accumulator.tool_calls.size() + accumulator.function_calls.size(),
                  .reasoning_items = accumulator.reasoning_items.size(),
                  .response_id = accumulator.response_id.has_value(),
                  .finish_reason = accumulator.finish_reason.has_value(),
                  .usage = accumulator.usage.has_value(),
                  .completed = completed};
  for (const auto& [index, call] : accumulator.tool_calls) {
    mark.call_bytes += call.arguments.size() + call_bytes(call.id) + call_bytes(call.name);
  }
  for (const auto& [key, call] : accumulator.function_calls) {
    mark.call_bytes += call.arguments.size() + call_bytes(call.id) + call_bytes(call.call_id) + call_bytes(call.name);
  }
  return mark;
}

}  // namespace stream_reader

ChatStreamReader::ChatStreamReader(bool chat_completions, std::string provider_id)
    : chat_completions_(chat_completions), provider_id_(std::move(provider_id)) {}

std::optional<Result<agent::ModelAnswer>> ChatStreamReader::add_chunk(std::string_view chunk) {
  auto framed = buffer_.split_sse_events(chunk);
  if (!framed) return Result<agent::ModelAnswer>(fail(std::move(framed.error())));
  for (auto& event : *framed) events_.push_back(std::move(event));
  return std::nullopt;
}

ChatStreamReader::Step ChatStreamReader::next() {
  using namespace stream_reader;
  while (!events_.empty()) {
    const SseEvent event = std::move(events_.front());
    events_.pop_front();
    if (core::trim_white_space(event.data) == "[DONE]") {
      // Puts [DONE] back and returns an empty step, which makes next_latest() show the pending
      // change. Its next call starts with nothing changed, so [DONE] is then handled and the
      // answer assembled.
      if (stop_before_done_) {
        events_.push_front(event);
        return {};
      }
      ++answer_events_;
      if (chat_completions_ || completed_) return {std::nullopt, assemble()};
      // The server ended its answer without completing it: a terminal status
      // like "response.incomplete", reported as such and not asked again.
      return {std::nullopt,
              fail(fmt::format("{} Responses stream ended with [DONE] before response.completed", kTerminalStatusPrefix))};
    }
    auto parsed = orvane::json::parse(event.data);
    if (!parsed) {
      ++answer_events_;
      return {std::nullopt, fail("Chat streaming JSON parse failed: " + parsed.error())};
    }
    // Taken before completed_ is updated, since an event may change that flag alone and still has
    // to count.
    const AnswerMark before = answer_mark(accumulator_, completed_);
    std::optional<StreamSnapshot> snapshot;
    if (chat_completions_) {
      completed_ = completed_ || has_finish_reason(*parsed);
      snapshot = parse_chat_completions_chunk(accumulator_, *parsed);
    } else {
      if (const std::string* type = event_type(*parsed)) {
        // Only noted here; the answer is handed over at [DONE] or when the body ends, so events
        // that follow are still applied.
        if (*type == "response.completed") completed_ = true;
        if (*type == "response.incomplete" || *type == "response.failed") {
          ++answer_events_;
          return {std::nullopt, fail(responses_stream_terminal_status(*parsed))};
        }
      }
      snapshot = parse_responses_stream_event(accumulator_, *parsed);
    }
    if (answer_mark(accumulator_, completed_) != before) ++answer_events_;
    if (!snapshot) continue;
    const Mark mark{accumulator_.text_revision, accumulator_.reasoning.size(), snapshot->has_tool_calls};
    // Goes on to the next event instead of returning an empty step, which would tell the caller to
    // wait while events are still queued.
    if (mark == shown_) continue;
    shown_ = mark;
    return {snapshot, std::nullopt};
  }
  return {};
}

ChatStreamReader::Step ChatStreamReader::next_latest() {
  if (held_end_) return {std::nullopt, std::exchange(held_end_, std::nullopt)};
  bool changed = false;
  for (;;) {
    // The answer is assembled from the accumulator at [DONE]: a change not shown yet goes first.
    stop_before_done_ = changed;
    Step step = next();
    stop_before_done_ = false;
    if (step.outcome) {
      if (!changed) return step;
      // Only a failure can get here: a successful end needs [DONE], which stays queued while a
      // change is pending. The next call returns it before handling anything else.
      held_end_ = std::move(step.outcome);
      break;
    }
    if (!step.snapshot) {
      if (!changed) return step;
      break;
    }
    changed = true;
  }
  // Taken afresh because the views in an earlier step's snapshot may dangle once a later event has
  // grown the strings.
  return {snapshot_of(accumulator_), std::nullopt};
}

Result<agent::ModelAnswer> ChatStreamReader::end_of_body() {
  // A body may end without [DONE]; it is enough that a finish reason or "response.completed" was
  // seen.
  if (!completed_) return fail("Chat streaming ended before a completion event");
  return assemble();
}

Result<agent::ModelAnswer> ChatStreamReader::assemble() {
  auto body = chat_completions_ ? assemble_chat_completions_stream(std::move(accumulator_))
                                : assemble_responses_stream(std::move(accumulator_));
  if (!body) return fail(std::move(body.error()));
  agent::ModelAnswer answer{provider_id_, std::move(*body)};
  // An assembled answer can still be a failure: a finish reason of "length" is turned into an
  // error here.
  if (auto status = terminal_status_from_response(answer)) return fail(std::move(*status));
  return answer;
}

}  // namespace orvane::chat
