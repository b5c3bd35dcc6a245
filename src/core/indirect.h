#pragma once
// A value that lives on the heap but behaves as a plain member: a copy is deep,
// `==` compares the values, const reaches through, and a move hands the
// allocation over without copying. A large section can so stand in a holder's
// header behind a forward declaration, keeping the section's header (and a
// rebuild whenever it changes) to the code that reads it. Only the holder's
// special members and comparison need the complete type: define them out of
// line where the section's header is included.
//
// Shaped after C++26 std::indirect, which g++ 12's library lacks. A moved-from
// Indirect is valueless: it may be assigned, copied, compared or destroyed,
// and valueless_after_move() tells; it must not be read.
#include <memory>
#include <utility>

namespace orvane::core {

template <class T>
class Indirect {
 public:
  Indirect() : value_(std::make_unique<T>()) {}
  explicit Indirect(T value) : value_(std::make_unique<T>(std::move(value))) {}

  Indirect(const Indirect& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Indirect(Indirect&& other) noexcept = default;
  ~Indirect() = default;

  // Assigning into a held value reuses its allocation.
  Indirect& operator=(const Indirect& other) {
    if (this == &other) return *this;
    if (!other.value_) {
      value_.reset();
    } else if (value_) {
      *value_ = *other.value_;
    } else {
      value_ = std::make_unique<T>(*other.value_);
    }
    return *this;
  }
  Indirect& operator=(Indirect&& other) noexcept = default;
  Indirect& operator=(T value) {
    if (value_) {
      *value_ = std::move(value);
    } else {
      value_ = std::make_unique<T>(std::move(value));
    }
    return *this;
  }

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return value_.get(); }
  const T* operator->() const { return value_.get(); }

  bool valueless_after_move() const noexcept { return !value_; }

  // Two valueless ones are equal; a valueless one equals no value.
  friend bool operator==(const Indirect& a, const Indirect& b) {
    if (!a.value_ || !b.value_) return !a.value_ && !b.value_;
    return *a.value_ == *b.value_;
  }

 private:
  std::unique_ptr<T> value_;
};

}  // namespace orvane::core
