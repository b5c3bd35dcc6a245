#pragma once
// A counting semaphore for tasks: acquire() waits for a permit without
// blocking a thread; waiters are served in the order they asked. The
// semaphore must outlive its permits.
#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>

#include "core/runtime/detail/wait_list.h"

namespace orvane::core::runtime {

class AsyncSemaphore {
 public:
  // Gives its permit back when destroyed.
  class Permit {
   public:
    Permit(Permit&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Permit& operator=(Permit&& other) noexcept {
      if (this != &other) {
        release();
        owner_ = std::exchange(other.owner_, nullptr);
      }
      return *this;
    }
    ~Permit() { release(); }

   private:
    friend class AsyncSemaphore;
    explicit Permit(AsyncSemaphore* owner) : owner_(owner) {}
    void release() {
      if (owner_) std::exchange(owner_, nullptr)->release();
    }

    AsyncSemaphore* owner_;
  };

  explicit AsyncSemaphore(std::size_t permits) : available_(permits) {}
  AsyncSemaphore(const AsyncSemaphore&) = delete;
  AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;

  boost::asio::awaitable<Permit> acquire();
  // Only when a permit is free and nobody waits for one.
  std::optional<Permit> try_acquire();

 private:
  void release();

  std::mutex mutex_;
  detail::WaitList waiting_;  // a woken waiter has been handed a permit
  std::size_t available_;
};

}  // namespace orvane::core::runtime
