#pragma once
// The one running chat: the slot that a chat message claims before its run
// starts and releases after the run has ended, the stop that reaches into
// the run, and the waits that a stop ends at once. The slot's operations are
// short and synchronous (any thread); the lock is never held across a wait.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/breakable_cell.h"
#include "core/result.h"
#include "core/runtime/cancellation_token.h"
#include "core/runtime/task_handle.h"
#include "core/runtime/task_waits.h"

namespace orvane::core {
class EventBus;
}

namespace orvane::chat {

inline constexpr std::string_view kChatBusyMessage = "已有助理任务正在运行，请先停止当前任务";
inline constexpr std::string_view kChatSlotUnavailable = "助理取消状态不可用";
inline constexpr std::string_view kCancelledText = "cancelled";

// What the claim hands to the run: its id and the flag a stop sets.
struct ChatRunClaim {
  std::string run_id;
  core::runtime::CancellationToken cancel;
};

class RunningChatSlot {
 public:
  // Fails with the busy text while a run holds the slot.
  Result<ChatRunClaim> start();
  // Stores how to abort the run's task; aborts it at once when a stop came
  // first. False (and nothing kept) when the slot holds another run.
  template <class T>
  bool attach_abort(const std::string& run_id, const core::runtime::TaskHandle<T>& task) {
    return attach_abort_function(run_id, [slot = core::runtime::detail::TaskAccess::slot(task)] {
      if (slot) slot->abort();
    });
  }
  // Empties the slot when it holds this run.
  bool finish(const std::string& run_id);
  // True only when this call newly asked a running chat to stop.
  bool stop();
  // The busy text while a run holds the slot (the unavailable text when the
  // slot is broken), else nothing.
  std::optional<std::string> busy_message() const;

  // For tests of a broken slot: runs `fail` under the slot's lock.
  template <class F>
  void break_for_test(F&& fail) {
    cell_.with([&](Running&) { fail(); });
  }

 private:
  struct Running {
    std::optional<std::string> run_id;
    core::runtime::CancellationToken cancel;
    std::function<void()> abort;
  };
  bool attach_abort_function(const std::string& run_id, std::function<void()> abort);

  mutable core::BreakableCell<Running> cell_;
};

// Runs `work` until `stop` is cancelled; a stop ends it with "cancelled" at
// once, abandoning the work at its next wait.
template <class T>
boost::asio::awaitable<Result<T>> run_until_stopped(core::runtime::CancellationToken stop,
                                                    boost::asio::awaitable<Result<T>> work) {
  auto outcome = co_await core::runtime::until_cancelled(std::move(stop), std::move(work));
  if (!outcome) co_return fail(std::string(kCancelledText));
  co_return std::move(*outcome);
}

// The text sink of the local Codex turn: the whole trimmed text of its newest
// message so far as an "assistant_delta"; an empty text sends nothing.
void emit_assistant_text_delta(core::EventBus& bus, const std::string& text);

// What one progress report of a streamed reply has to show.
struct ChatDeltaFlush {
  std::uint64_t reasoning_chars = 0;  // new reasoning characters
  std::optional<std::string> text;    // the whole reply text, when it changed
};
// "reasoning_delta" when characters arrived, then "assistant_delta" when there is a text.
void flush_chat_deltas(core::EventBus& bus, const ChatDeltaFlush& flush);

}  // namespace orvane::chat
