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

  boost::asio::strand<boost::asio::io_context::executor_type> strand;
  boost::asio::cancellation_signal signal;  // on the strand only
};

}  // namespace orvane::core::runtime::detail
