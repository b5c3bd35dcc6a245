#pragma once
// A group of tasks of one kind, of which at most `max_running` run at a
// time; the others wait their turn in spawn order. Results are collected in
// the order the tasks finish. Owned and used by one task (or thread), which
// is checked; the tasks still in the set are aborted when it is destroyed.
#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "core/runtime/async_semaphore.h"
#include "core/runtime/channel.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"
#include "core/runtime/thread_rules.h"

namespace orvane::core::runtime {

template <class T>
class JoinSet {
 public:
  JoinSet(Runtime& runtime, std::size_t max_running)
      : runtime_(runtime), permits_(std::make_shared<AsyncSemaphore>(max_running == 0 ? 1 : max_running)) {
    std::tie(finished_sender_, finished_) = unbounded_channel<std::uint64_t>();
  }
  ~JoinSet() { abort_all(); }

  JoinSet(const JoinSet&) = delete;
  JoinSet& operator=(const JoinSet&) = delete;

  void spawn(boost::asio::awaitable<T> task) {
    owner_.check("a JoinSet");
    const std::uint64_t id = next_id_++;
    auto notify = [sender = finished_sender_, id] { (void)sender.try_send(id); };
    tasks_.emplace(id, runtime_.launch<T>(
                           [permits = permits_, task = std::move(task)]() mutable {
                             return run_with_permit(permits, std::move(task));
                           },
                           std::move(notify)));
  }

  // Tasks spawned and not yet joined.
  std::size_t size() const { return tasks_.size(); }

  // The result of the next task to finish; nullopt when the set is empty.
  boost::asio::awaitable<std::optional<JoinResult<T>>> join_next() {
    owner_.check("a JoinSet");
    if (tasks_.empty()) co_return std::nullopt;
    auto id = co_await recv_async(finished_);  // never disconnected: we hold a sender
    auto task = tasks_.extract(*id);
    co_return co_await join_async(std::move(task.mapped()));
  }

  void abort_all() {
    for (auto& [id, task] : tasks_) task.abort();
  }

 private:
  static boost::asio::awaitable<T> run_with_permit(std::shared_ptr<AsyncSemaphore> permits,
                                                   boost::asio::awaitable<T> task) {
    auto permit = co_await permits->acquire();
    co_return co_await std::move(task);
  }

  ThreadChecker owner_;
  Runtime& runtime_;
  std::shared_ptr<AsyncSemaphore> permits_;  // shared with tasks that may outlive the set
  Sender<std::uint64_t> finished_sender_;
  Receiver<std::uint64_t> finished_;
  std::map<std::uint64_t, TaskHandle<T>> tasks_;
  std::uint64_t next_id_ = 0;
};

}  // namespace orvane::core::runtime
