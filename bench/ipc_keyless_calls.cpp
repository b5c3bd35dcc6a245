// What a framed page's call without the invoke key costs the main thread:
// the router drops it before reading it, so a page posting in a loop cannot
// buy work (or log lines) with its messages.
#include <benchmark/benchmark.h>

#include <string>

#include "core/runtime/runtime.h"
#include "platform/ipc_router.h"
#include "no_commands.h"

namespace orvane::bench::ipc_keyless_calls {

using namespace orvane;

// A forged call of `padding` extra bytes, as a page posts it to the handler.
void keyless_call(benchmark::State& state) {
  bench::NoCommands commands;
  core::runtime::Runtime runtime({.worker_threads = 0});
  platform::IpcRouter router(commands, commands, runtime);
  const std::string message = R"({"page":"f","id":1,"cmd":"report","args":{"step":")" +
                              std::string(static_cast<std::size_t>(state.range(0)), 'x') + R"("}})";
  for (auto _ : state) router.handle_message("main", true, message, [](platform::IpcReply) {});
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(message.size()));
}
BENCHMARK(keyless_call)->Arg(16)->Arg(64 * 1024);

}  // namespace orvane::bench::ipc_keyless_calls
