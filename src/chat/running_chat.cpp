/*
 * Guards the single chat run with one locked record of its id, cancel token and abort function,
 * and sends text and reasoning deltas to the window. A run claims the slot with start, adds its
 * abort function once its task exists, and frees the slot with finish; stop may come at any point
 * between. Calls for a run are matched by id, and an unusable cell is answered with the
 * unavailable text or false.
 */
#include "chat/running_chat.h"

#include "chat/events.h"
#include "core/uuid.h"

namespace orvane::chat {

Result<ChatRunClaim> RunningChatSlot::start() {
  auto claimed = cell_.with([](Running& running) -> Result<ChatRunClaim> {
    if (running.run_id) return fail(std::string(kChatBusyMessage));
    // A fresh token for every run, so a stop meant for an earlier one cannot reach it.
    running = Running{core::uuid_v4(), core::runtime::CancellationToken(), nullptr};
    return ChatRunClaim{*running.run_id, running.cancel};
  });
  if (!claimed) return fail(std::string(kChatSlotUnavailable));
  return std::move(*claimed);
}

bool RunningChatSlot::attach_abort_function(const std::string& run_id, std::function<void()> abort) {
  // A handle that is not kept is released after the lock, where dropping it cannot reach back in.
  std::function<void()> released;
  auto attached = cell_.with([&](Running& running) {
    if (running.run_id != run_id) {
      released = std::move(abort);
      return false;
    }
    running.abort = std::move(abort);
    // Covers a stop that came between start and this call: it found no abort function and could
    // only cancel the token. The abort runs under the slot's lock.
    if (running.cancel.is_cancelled()) running.abort();
    return true;
  });
  return attached.value_or(false);
}

bool RunningChatSlot::finish(const std::string& run_id) {
  Running ended;
  auto finished = cell_.with([&](Running& running) {
    if (running.run_id != run_id) return false;
    // The old record is moved out and destroyed after the lock is released, together with its
    // abort function.
    ended = std::exchange(running, Running{});
    return true;
  });
  return finished.value_or(false);
}

bool RunningChatSlot::stop() {
  auto stopped = cell_.with([](Running& running) {
    // A second stop returns false. The slot stays busy after a stop until finish empties it.
    if (!running.run_id || running.cancel.is_cancelled()) return false;
    running.cancel.cancel();
    if (running.abort) running.abort();
    return true;
  });
  return stopped.value_or(false);
}

std::optional<std::string> RunningChatSlot::busy_message() const {
  auto busy = cell_.with([](Running& running) { return running.run_id.has_value(); });
  if (!busy) return std::string(kChatSlotUnavailable);
  if (*busy) return std::string(kChatBusyMessage);
  return std::nullopt;
}

void emit_assistant_text_delta(core::EventBus& bus, const std::string& text) {
  if (!text.empty()) emit_chat_event(bus, AssistantDeltaEvent{text});
}

void flush_chat_deltas(core::EventBus& bus, const ChatDeltaFlush& flush) {
  if (flush.reasoning_chars != 0) emit_chat_event(bus, ReasoningDeltaEvent{flush.reasoning_chars});
  if (flush.text) emit_chat_event(bus, AssistantDeltaEvent{*flush.text});
}

}  // namespace orvane::chat
