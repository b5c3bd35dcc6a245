#pragma once
// Where the triggers' recording requests run. A hook thread must answer its
// event at once (an X grab freezes the keyboard until it does), and a
// long-press timer must not hold the trigger state while the gateway works,
// so every start and stop the triggers decide is handed over here. Requests
// run one at a time in the order they were handed over: a release's stop
// never overtakes the start of its press.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace orvane::core::runtime {
class BlockingPool;
}

namespace orvane::input {

class TriggerWork {
 public:
  virtual ~TriggerWork() = default;
  // Any thread; never waits for the request to run.
  virtual void post(std::move_only_function<void()> request) = 0;
};

// Runs each request on the calling thread before post() returns: for tests
// that drive the triggers step by step.
TriggerWork& inline_trigger_work();

// Runs requests in order on `pool`'s threads, one at a time.
class SerialTriggerWork final : public TriggerWork {
 public:
  explicit SerialTriggerWork(core::runtime::BlockingPool& pool);
  ~SerialTriggerWork() override { close(); }
  void post(std::move_only_function<void()> request) override;
  // Drops what is queued and every later request, and waits for the one
  // running: after it the pool may go.
  void close();

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::move_only_function<void()>> requests;
    bool draining = false;
    bool closed = false;
  };
  static void drain(const std::shared_ptr<Queue>& queue);

  core::runtime::BlockingPool& pool_;
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

}  // namespace orvane::input
