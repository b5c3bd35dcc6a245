// The memory a running application holds while it idles, beside its floor:
// the proportional set size (Pss of /proc/PID/smaps_rollup) summed over the
// whole process tree (the application, its web, network and sandbox helper
// processes) of the real executable on a fresh profile, against that of a
// bare WebKitGTK window of our own (bare_web_window). Each is started on a
// private Xvfb and read once it idles: the tree has kept its processes and
// its total within 1 % for two seconds. Goal: the application at most 2x
// the bare window (`vs_bare`, the ratio of the medians).
// Run inside dbus-run-session, as a desktop session would provide a bus.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_figures.h"
#include "support/process_state.h"
#include "support/app_environment.h"
#include "support/running_child.h"
#include "support/temp_dir.h"
#include "desktop_bench.h"
#include "support/x_display.h"

namespace orvane::bench::idle_footprint {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every process below `root`, `root` included.
std::vector<pid_t> process_tree(pid_t root) {
  std::vector<pid_t> tree = {root};
  for (const auto& [pid, name] : test::descendants(root)) tree.push_back(pid);
  return tree;
}

// Pss in kB of one process; 0 once it is gone.
double pss_kib(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  double value = 0;
  while (rollup >> key) {
    if (key == "Pss:") {
      rollup >> value;
      return value;
    }
    rollup.ignore(1 << 16, '\n');
  }
  return 0;
}

struct Footprint {
  double mib = 0;
  std::size_t processes = 0;
};

Footprint footprint_of(pid_t root) {
  Footprint total;
  for (pid_t pid : process_tree(root)) {
    total.mib += pss_kib(pid) / 1024;
    ++total.processes;
  }
  return total;
}

// The footprint once the tree idles; none when it never does within a minute.
std::optional<Footprint> idle_footprint(const std::string& program) {
  orvane::test::TempDir home;
  fs::create_directories(home.path() / "run");
  chmod((home.path() / "run").c_str(), 0700);
  orvane::test::RunningChild child({program}, orvane::test::app_environment(orvane::bench::bench_display().name(), home.path()));
  const auto start = Clock::now();
  std::vector<Footprint> recent;
  std::optional<Footprint> idle;
  while (Clock::now() - start < 60s && !idle) {
    child.wait_for_output("\x01", 500ms);  // keeps its output pipe from filling
    recent.push_back(footprint_of(child.pid()));
    if (recent.size() < 5 || Clock::now() - start < 5s) continue;  // the later pages load a second after the first
    const Footprint& last = recent.back();
    bool steady = true;
    for (auto it = recent.end() - 5; it != recent.end(); ++it) {
      steady = steady && it->processes == last.processes && std::abs(it->mib - last.mib) <= last.mib * 0.01;
    }
    if (steady) idle = last;
  }
  child.stop(SIGKILL, 10s);
  return idle;
}

// Each round starts the bare window and then the application, so a machine
// whose load drifts weighs on both alike.
void IdleFootprintAgainstBareWindow(benchmark::State& state) {
  if (!orvane::bench::bench_display().ready()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  std::vector<double> bare, app, app_processes, bare_processes;
  for (auto _ : state) {
    const auto floor = idle_footprint(orvane::bench::built("bench/orvane_bench_bare_web_window").string());
    const auto application = idle_footprint(orvane::bench::built("src/orvane").string());
    if (!floor || !application) {
      state.SkipWithError("a process tree never settled");
      return;
    }
    bare.push_back(floor->mib);
    app.push_back(application->mib);
    bare_processes.push_back(static_cast<double>(floor->processes));
    app_processes.push_back(static_cast<double>(application->processes));
  }
  using orvane::bench::median;
  state.counters["bare_mib"] = median(bare);
  state.counters["app_mib"] = median(app);
  state.counters["vs_bare"] = median(app) / median(bare);
  state.counters["bare_processes"] = median(bare_processes);
  state.counters["app_processes"] = median(app_processes);
  state.counters["load"] = orvane::bench::load_average();
}
BENCHMARK(IdleFootprintAgainstBareWindow)->Unit(benchmark::kSecond)->Iterations(orvane::bench::rounds(3));

}  // namespace orvane::bench::idle_footprint
