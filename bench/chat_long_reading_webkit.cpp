// Long stored conversations read with real keys and wheel spins in the real
// executable's main window under Xvfb (tests/e2e/chat_long_reading.h): 100
// ordinary turns (range 0) and five long answers (range 1), opened at their
// end, then ten rounds of a Page Up run or a wheel spin up, Home, Page Down,
// now and then a spin down, End and Page Up (a brief run: two rounds).
// 0.3 s after each move the page's probe reads what of the view holds no row
// or a piece not formatted yet: the worst and the median fraction per move
// (worst_<move>, median_<move>), and the moves that did not reach an end or
// move the view (moves_missed). Goal: at most a tenth of the view, 0.3 s
// after any move. The figures are only reported; the benchmark fails when it
// cannot run.
// Run inside dbus-run-session, as a desktop session would provide a bus.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/chat_long_reading.h"
#include "run_figures.h"

namespace orvane::bench::chat_long_reading_webkit {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr auto kAfterMove = 300ms;

void BM_LongConversationReadWithKeys(benchmark::State& state) {
  test::LongConversationWindow reading;
  std::string why;
  if (!reading.open(state.range(0) == 0 ? test::ordinary_answers(100) : test::long_answers(5), why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  state.counters["load_average"] = orvane::bench::load_average();
  // Each move's fractions of the view empty or not formatted yet, 0.3 s after it.
  std::map<test::ReadingMove, std::vector<double>> unformatted;
  // The moves that did not reach an end or move the view.
  int missed = 0;
  for (auto _ : state) {
    const bool walked = test::read_with_keys(
        reading,
        [&](test::ReadingMove move, const std::string& what) {
          std::this_thread::sleep_for(kAfterMove);
          json shown = reading.view();
          if (!shown.is_object()) return shown;
          const double fraction = shown["empty"].get<double>() + shown["plain"].get<double>();
          unformatted[move].push_back(fraction);
          if (fraction > 0.1) std::fprintf(stderr, "%s: %.2f of the view empty or not formatted\n", what.c_str(), fraction);
          return shown;
        },
        [&](bool holds, const std::string& what, const json&) {
          if (holds) return;
          ++missed;
          std::fprintf(stderr, "%s: it did not\n", what.c_str());
        },
        orvane::bench::brief_run() ? 2 : 10);
    if (!walked) {
      state.SkipWithError(("a key, a spin or a view could not be had: " + reading.tail()).c_str());
      return;
    }
  }
  for (const auto& [move, fractions] : unformatted) {
    const std::string name = test::kReadingMoveNames[static_cast<int>(move)];
    state.counters["worst_" + name] = *std::max_element(fractions.begin(), fractions.end());
    state.counters["median_" + name] = orvane::bench::median(fractions);
  }
  state.counters["moves_missed"] = missed;
  state.counters["load_average_end"] = orvane::bench::load_average();
}
BENCHMARK(BM_LongConversationReadWithKeys)->ArgName("five_long_answers")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::chat_long_reading_webkit
