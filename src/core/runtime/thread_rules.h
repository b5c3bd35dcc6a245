#pragma once
// What a thread may do, checked in every build (not only debug builds).
//
// Runtime workers and the GTK main thread carry a "blocking not allowed"
// mark: a blocking join, a blocking channel operation or a synchronous
// window call made there would stall every task (or the whole desktop) and
// can deadlock, so it ends the process at once with a message naming the
// call and what to use instead. The same holds for a runtime operation made
// outside any runtime, and for an object used off the thread it is bound to.
#include <memory>
#include <string_view>
#include <thread>

namespace orvane::core::runtime {

class Runtime;
namespace detail {
struct TaskCancel;
}

// Prints "orvane: <message>" to stderr and aborts.
[[noreturn]] void fail_thread_rule(std::string_view message);

// Marks the calling thread as one that must not block, until destroyed.
// Create and destroy it on the same thread; scopes nest.
class ScopedBlockingDisallowed {
 public:
  ScopedBlockingDisallowed();
  ~ScopedBlockingDisallowed();
  ScopedBlockingDisallowed(const ScopedBlockingDisallowed&) = delete;
  ScopedBlockingDisallowed& operator=(const ScopedBlockingDisallowed&) = delete;

 private:
  bool previous_;
};

// Lifts the mark until destroyed, for waits that are bounded and deliberate:
// the start-up's last steps, which wait briefly for the threads they start
// and run on the main thread once it serves the event loop. Same rules of use.
class ScopedBlockingAllowed {
 public:
  ScopedBlockingAllowed();
  ~ScopedBlockingAllowed();
  ScopedBlockingAllowed(const ScopedBlockingAllowed&) = delete;
  ScopedBlockingAllowed& operator=(const ScopedBlockingAllowed&) = delete;

 private:
  bool previous_;
};

bool blocking_allowed();

// Fails with "<operation> would block a thread that must not block (a
// runtime worker or the main thread); <instead>" where blocking is not allowed.
void check_blocking_allowed(std::string_view operation, std::string_view instead);

// Binds an object to its owner: the thread that created it or, when created
// inside a runtime task, that task (whose steps may move between the
// runtime's workers; once it ends, nothing owns the object). Created where a
// runtime is driven outside any task, the owner is that runtime. check()
// fails from anywhere else. Any thread may call.
class ThreadChecker {
 public:
  ThreadChecker();
  bool is_owner() const;
  // Fails with "<object> is used off the thread that owns it".
  void check(std::string_view object) const;

 private:
  std::thread::id thread_;
  Runtime* runtime_;
  bool in_task_ = false;
  std::weak_ptr<const detail::TaskCancel> task_;
};

}  // namespace orvane::core::runtime
