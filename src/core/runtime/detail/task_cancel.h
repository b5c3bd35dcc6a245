#pragma once
// The runtime side of a task's abort: its strand, on which the task's steps
// and every emission of its cancellation signal run, so that an abort coming
// from another thread never races the task itself.
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

namespace orvane::core::runtime::detail {

struct TaskCancel {
  explicit TaskCancel(boost::asio::strand<boost::asio::io_context::executor_type> strand) : strand(std::move(strand)) {}

  // Emits the abort once the task has taken its first step, and only once.
  // A coroutine cancelled before its first step throws from inside Asio's
  // spawn, past the spawn's own catch, and ends the process; an abort that
  // comes earlier is emitted by the start instead (see Runtime::launch).
  // On the strand only.
  void emit_abort() {
    if (!started || abort_emitted) return;
    abort_emitted = true;
    signal.emit(boost::asio::cancellation_type::terminal);
  }

  boost::asio::strand<boost::asio::io_context::executor_type> strand;
  boost::asio::cancellation_signal signal;  // on the strand only
  bool started = false;                     // on the strand only
  bool abort_emitted = false;               // on the strand only
};

}  // namespace orvane::core::runtime::detail
