#include "input/trigger_work.h"

#include "core/runtime/blocking_pool.h"

namespace orvane::input {
namespace {

class InlineTriggerWork final : public TriggerWork {
 public:
  void post(std::move_only_function<void()> request) override { request(); }
};

}  // namespace

TriggerWork& inline_trigger_work() {
  static InlineTriggerWork work;
  return work;
}

SerialTriggerWork::SerialTriggerWork(core::runtime::BlockingPool& pool) : pool_(pool) {}

void SerialTriggerWork::post(std::move_only_function<void()> request) {
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->closed) return;
    queue_->requests.push_back(std::move(request));
    if (queue_->draining) return;
    queue_->draining = true;
  }
  pool_.submit([queue = queue_] { drain(queue); });
}

void SerialTriggerWork::drain(const std::shared_ptr<Queue>& queue) {
  while (true) {
    std::move_only_function<void()> request;
    {
      std::lock_guard lock(queue->mutex);
      if (queue->requests.empty() || queue->closed) {
        queue->draining = false;
        queue->idle.notify_all();
        return;
      }
      request = std::move(queue->requests.front());
      queue->requests.pop_front();
    }
    request();
  }
}

void SerialTriggerWork::close() {
  std::unique_lock lock(queue_->mutex);
  queue_->closed = true;
  queue_->requests.clear();
  queue_->idle.wait(lock, [&] { return !queue_->draining; });
}

}  // namespace orvane::input
