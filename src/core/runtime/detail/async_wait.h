#pragma once
// Parks a task on a waiter registry until the owner wakes it. Cancellation
// (an abort of the task) takes the waiter off the registry and resumes the
// task with operation_aborted, which unwinds it.
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <mutex>
#include <utility>

#include "core/runtime/detail/wait_list.h"

namespace orvane::core::runtime::detail {

namespace asio = boost::asio;

// Registry: add(Waiter*) and remove(Waiter*) -> bool, both called with the
// owner's mutex held (WaitList is one).
template <class Registry, class Handler>
class AsyncWaiter final : public Waiter {
 public:
  AsyncWaiter(std::mutex& mutex, Registry& registry, Handler handler)
      : mutex_(mutex),
        registry_(registry),
        handler_(std::move(handler)),
        slot_(asio::get_associated_cancellation_slot(handler_)) {}

  // Mutex held.
  void park() {
    registry_.add(this);
    if (slot_.is_connected()) {
      slot_.assign([this](asio::cancellation_type) {
        std::lock_guard lock(mutex_);
        if (registry_.remove(this)) complete(asio::error::operation_aborted);
      });
    }
  }

  // Mutex held.
  void wake() override { complete({}); }

 private:
  // Always posted: the caller holds the owner's mutex, and a cancellation
  // handler may not destroy itself by clearing its own slot.
  void complete(boost::system::error_code error) {
    auto executor = asio::get_associated_executor(handler_);
    asio::post(executor, [this, error] {
      if (slot_.is_connected()) slot_.clear();
      Handler handler = std::move(handler_);
      delete this;
      std::move(handler)(error);
    });
  }

  std::mutex& mutex_;
  Registry& registry_;
  Handler handler_;
  asio::cancellation_slot slot_;
};

// `attempt` runs with `mutex` held; when it returns true the wait is over at
// once, otherwise the task parks until woken. The registry and the owner
// must outlive the wait.
template <class Registry, class Attempt>
asio::awaitable<void> wait_on(std::mutex& mutex, Registry& registry, Attempt attempt) {
  {
    std::lock_guard lock(mutex);
    if (attempt()) co_return;
  }
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(boost::system::error_code)>(
      [&mutex, &registry, &attempt](auto handler) {
        using HandlerType = decltype(handler);
        std::unique_lock lock(mutex);
        if (attempt()) {
          lock.unlock();
          auto executor = asio::get_associated_executor(handler);
          asio::post(executor, [handler = std::move(handler)]() mutable { std::move(handler)(boost::system::error_code{}); });
          return;
        }
        (new AsyncWaiter<Registry, HandlerType>(mutex, registry, std::move(handler)))->park();
      },
      asio::use_awaitable);
}

}  // namespace orvane::core::runtime::detail
