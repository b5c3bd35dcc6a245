/*
 * Suspends a task on whichever clock its runtime keeps: the virtual timers when the current
 * runtime has them, otherwise a steady_timer on the coroutine's own executor.
 */
#include "core/runtime/time.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/runtime/runtime.h"

namespace orvane::core::runtime {

boost::asio::awaitable<void> sleep(std::chrono::nanoseconds duration) {
  Runtime* runtime = Runtime::current();
  if (VirtualTimers* timers = runtime ? runtime->virtual_timers() : nullptr) {
    co_await timers->sleep_until(timers->now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(duration));
    co_return;
  }
  // The timer lives in the coroutine frame, so unwinding the task destroys it.
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor,
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(duration));
  co_await timer.async_wait(boost::asio::use_awaitable);
}

}  // namespace orvane::core::runtime
