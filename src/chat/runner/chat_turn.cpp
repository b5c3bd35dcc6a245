/*
 * Carries a chat turn's session through load, repair, save and hand-back, each step packed as a
 * job for on_turn_session. Loading fills a baseline beside the session, and the later saves pass
 * that baseline to the store with the messages. The user message's save can be queued early and
 * awaited later through user_message_saved. A stopped turn ends through finish_cancelled_chat_turn
 * instead, which one claimant carries out.
 */
#include "chat/runner/chat_turn.h"

#include "chat/session_store.h"
#include "chat/turn_events.h"
#include "core/runtime/runtime.h"

namespace orvane::chat {

std::uint64_t ChatTurn::elapsed_ms() const {
  // Monotonic time, so a change of the wall clock during the turn does not distort the figure.
  // Needs a current runtime.
  const auto now = core::runtime::Runtime::require_current("a chat turn's elapsed time").clock().now_monotonic();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count());
}

namespace chat_turn_state {

// A save's result, waited for on the blocking pool when it is not there yet.
boost::asio::awaitable<Result<void>> result_of(PendingChatSessionSave pending) {
  // Without a queued save there is nothing to wait for, which counts as success.
  if (!pending.valid()) co_return Result<void>{};
  // A zero wait is a mere poll: a finished save is answered without a trip to the blocking pool,
  // and an unfinished one does not block this coroutine's thread.
  if (pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    auto wait = [pending] { pending.wait(); };
    co_await core::runtime::spawn_blocking(std::move(wait));
  }
  co_return pending.get();
}

}  // namespace chat_turn_state

boost::asio::awaitable<void> load_turn_session(ChatTurn& turn) {
  auto job = [store = &turn.services.store, dir = turn.config_dir](ChatTurnSession& state) {
    state.session = store->load_current_chat_session(dir, &state.baseline);
  };
  co_await on_turn_session(turn, std::move(job));
}

boost::asio::awaitable<Result<void>> save_turn_session(ChatTurn& turn) {
  // Every route's reads, the tools' answers it stores or not, stay the conversation's.
  if (turn.tool_context && turn.tool_context->outside_content && turn.tool_context->outside_content->marked()) {
    // Set before the job is queued so that this save already stores it. It is not cleared here
    // when the mark is missing, since an earlier turn may have set it.
    turn.session().outside_content_read = true;
  }
  auto job = [store = &turn.services.store, dir = turn.config_dir](ChatTurnSession& state) {
    // get() waits for the write inside the job, so the caller receives the finished save's result
    // rather than a pending one.
    return store->queue_chat_session_save(dir, state.session, state.baseline).get();
  };
  co_return co_await on_turn_session(turn, std::move(job));
}

boost::asio::awaitable<void> queue_user_message_save(ChatTurn& turn) {
  auto job = [store = &turn.services.store, dir = turn.config_dir](ChatTurnSession& state) {
    // Unlike save_turn_session, this returns the pending save without waiting, so the turn can go
    // on while the message is written.
    return store->queue_chat_session_save(dir, state.session, state.baseline);
  };
  turn.user_message_save = co_await on_turn_session(turn, std::move(job));
}

boost::asio::awaitable<Result<void>> user_message_saved(const ChatTurn& turn) {
  // The pending save is copied into the awaited coroutine, so the wait itself does not use the
  // turn.
  return chat_turn_state::result_of(turn.user_message_save);
}

boost::asio::awaitable<void> repair_turn_session(ChatTurn& turn) {
  auto job = [dir = turn.config_dir](ChatTurnSession& state) {
    // A repair may alter messages anywhere in the transcript, so none may count as unchanged
    // against the baseline any more.
    if (repair_transcript_for_request(state.session.messages, dir)) state.baseline.unchanged_messages = 0;
  };
  co_await on_turn_session(turn, std::move(job));
}

boost::asio::awaitable<void> hand_back_turn_session(ChatTurn& turn) {
  auto job = [store = &turn.services.store, dir = turn.config_dir](ChatTurnSession& state) {
    store->keep_for_next_load(dir, std::move(state.session), state.baseline);
    // Gives the moved-from session a defined, empty state; the turn must not use its messages
    // after this.
    state.session = {};
  };
  co_await on_turn_session(turn, std::move(job));
}

namespace chat_turn_state {

// Reports the stop's end as finished however its job ends: run, or dropped unrun.
struct FinishedWhenDone {
  explicit FinishedWhenDone(std::shared_ptr<ChatStopExit> exit) : exit(std::move(exit)) {}
  FinishedWhenDone(FinishedWhenDone&&) = default;
  FinishedWhenDone& operator=(FinishedWhenDone&&) = delete;
  // A move leaves the source's pointer null, so temporaries made while the job is passed along
  // report nothing and the last holder does.
  ~FinishedWhenDone() {
    if (exit) exit->finished();
  }
  std::shared_ptr<ChatStopExit> exit;
};

}  // namespace chat_turn_state

boost::asio::awaitable<void> finish_cancelled_chat_turn(ChatTurn& turn) {
  // Whoever fails to claim the exit leaves at once, so the cancelled ending is not written twice.
  if (!turn.stop_exit->claim()) co_return;
  // The job owns the guard, so destroying the job reports the finish even if it was dropped before
  // running.
  auto job = [bus = &turn.services.bus, store = &turn.services.store, dir = turn.config_dir,
              finished = chat_turn_state::FinishedWhenDone(turn.stop_exit)](ChatTurnSession& state) {
    finish_cancelled_turn(*bus, *store, state.session, dir);
  };
  co_await on_turn_session(turn, std::move(job));
}

}  // namespace orvane::chat
