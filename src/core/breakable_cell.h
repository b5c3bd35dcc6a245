#pragma once
// A value behind a mutex that stays unusable once a holder failed while
// holding it (an exception left the critical section): later users learn the
// state may be half-changed instead of carrying on with it. Any thread.
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace orvane::core {

template <class T>
class BreakableCell {
 public:
  BreakableCell() = default;
  explicit BreakableCell(T value) : value_(std::move(value)) {}
  BreakableCell(const BreakableCell&) = delete;
  BreakableCell& operator=(const BreakableCell&) = delete;

  // Runs `change(value)` under the lock and returns what it returns; none
  // when the cell is broken (`change` then does not run). An exception of
  // `change` breaks the cell and comes through.
  template <class F>
  auto with(F&& change) {
    using R = std::invoke_result_t<F&, T&>;
    std::lock_guard lock(mutex_);
    if constexpr (std::is_void_v<R>) {
      if (broken_) return false;
      run(change);
      return true;
    } else {
      if (broken_) return std::optional<R>();
      return std::optional<R>(run(change));
    }
  }

  bool is_broken() const {
    std::lock_guard lock(mutex_);
    return broken_;
  }

 private:
  template <class F>
  decltype(auto) run(F& change) {
    try {
      return change(value_);
    } catch (...) {
      broken_ = true;
      throw;
    }
  }

  mutable std::mutex mutex_;
  bool broken_ = false;
  T value_{};
};

}  // namespace orvane::core
