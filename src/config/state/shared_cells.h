#pragma once
// The cell kinds of the application state. Every holder takes a cell's mutex
// only for a copy, a swap, a take or a short update, never across a wait and
// never while acquiring another cell's mutex. Any thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace orvane::config {

// Sequentially consistent, as every flag of the state.
using Flag = std::atomic<bool>;
using Counter = std::atomic<std::uint64_t>;

// A plain, non-recursive mutex around a value.
template <class T>
class Locked {
 public:
  Locked() = default;
  explicit Locked(T value) : value_(std::move(value)) {}
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  // A copy taken under the mutex.
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  T exchange(T value) {
    std::lock_guard lock(mutex_);
    return std::exchange(value_, std::move(value));
  }
  // Runs `update` on the value with the mutex held; keep it short.
  template <class F>
  decltype(auto) with(F&& update) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(update)(value_);
  }
  template <class F>
  decltype(auto) with(F&& read) const {
    std::lock_guard lock(mutex_);
    return std::forward<F>(read)(value_);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

// A mutex around an optional value: empty or one value.
template <class T>
class Slot : public Locked<std::optional<T>> {
 public:
  void put(T value) { this->set(std::optional<T>(std::move(value))); }
  std::optional<T> take() { return this->exchange(std::nullopt); }
  void clear() { take(); }
  bool has_value() const {
    return this->with([](const std::optional<T>& value) { return value.has_value(); });
  }
};

}  // namespace orvane::config
