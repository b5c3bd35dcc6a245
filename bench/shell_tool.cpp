// Wall time of one shell tool call of `true`: sandboxed (bubblewrap through
// the runner program) and on the host after an approval, each repeated 20
// times for its median.
#include <benchmark/benchmark.h>

#include "agent/destructive_approval.h"
#include "agent/tools/shell.h"
#include "core/runtime/runtime.h"
#include "support/temp_dir.h"

namespace {

using namespace orvane;

void run_true(benchmark::State& state, bool on_host) {
  test::TempDir data;
  core::runtime::Runtime runtime({.worker_threads = 2});
  const auto tool = agent::make_configured_shell_tool(agent::kChatShell, {.sandbox_runner = ORVANE_SANDBOX_RUNNER});
  json::Value arguments = {{"command", "true"}};
  if (on_host) {
    arguments["sandbox_permissions"] = "require_escalated";
    arguments["justification"] = "benchmark";
  }
  auto context = std::make_shared<agent::ToolContext>();
  context->data_dir = data.path();
  agent::install_destructive_approval_store(context->approval_store);
  for (auto _ : state) {
    if (on_host) (void)agent::grant_destructive_operation(context->approval_store, {"shell", arguments});
    auto outcome = runtime.spawn(tool->execute(arguments, context)).join();
    if (!outcome || !*outcome) state.SkipWithError("the call failed");
  }
}

void BM_ShellTrueSandboxed(benchmark::State& state) { run_true(state, false); }
void BM_ShellTrueOnHost(benchmark::State& state) { run_true(state, true); }

BENCHMARK(BM_ShellTrueSandboxed)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShellTrueOnHost)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
