// Cost of the runtime's basic moves: spawning and joining a task, a
// task-to-task hand-off over a channel, and a thread-to-task round trip.
#include <benchmark/benchmark.h>

#include "core/runtime/channel.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"

namespace orvane::bench::runtime_spawn {

using boost::asio::awaitable;
using namespace orvane::core::runtime;

RuntimeOptions four_workers() {
  RuntimeOptions options;
  options.worker_threads = 4;
  return options;
}

void spawn_and_join(benchmark::State& state) {
  Runtime runtime(four_workers());
  for (auto _ : state) {
    auto task = runtime.spawn([]() -> awaitable<int> { co_return 1; });
    benchmark::DoNotOptimize(std::move(task).join());
  }
}
BENCHMARK(spawn_and_join);

// 1000 values from one task to another through a bounded channel.
void task_to_task_channel(benchmark::State& state) {
  Runtime runtime(four_workers());
  for (auto _ : state) {
    auto [sender, receiver] = bounded_channel<int>(16);
    auto consumer = runtime.spawn([receiver = receiver]() -> awaitable<int> {
      int sum = 0;
      while (auto value = co_await recv_async(receiver)) sum += *value;
      co_return sum;
    });
    auto producer = runtime.spawn([sender = std::move(sender)]() -> awaitable<void> {
      for (int i = 0; i < 1000; ++i) (void)co_await send_async(sender, i);
    });
    receiver = Receiver<int>();
    (void)std::move(producer).join();
    benchmark::DoNotOptimize(std::move(consumer).join());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(task_to_task_channel);

// A request from an OS thread answered by a task, as the audio thread's
// callers and the command channel do.
void thread_task_round_trip(benchmark::State& state) {
  Runtime runtime(four_workers());
  auto [request_sender, requests] = bounded_channel<int>(10);
  auto [reply_sender, replies] = bounded_channel<int>(10);
  auto echo = runtime.spawn([requests = requests, reply_sender = reply_sender]() -> awaitable<void> {
    while (auto request = co_await recv_async(requests)) (void)co_await send_async(reply_sender, *request);
  });
  for (auto _ : state) {
    (void)request_sender.send(1);
    benchmark::DoNotOptimize(replies.recv());
  }
  request_sender.close();
  (void)std::move(echo).join();
}
BENCHMARK(thread_task_round_trip);

}  // namespace orvane::bench::runtime_spawn
