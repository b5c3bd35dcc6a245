// The Total Recall settings' application picker on this machine: the whole
// catalog from the desktop entries (goal: under 300 ms), then one icon from
// an entry's sources (goal: under 20 ms each, the icon theme loaded).
#include <benchmark/benchmark.h>

#include "platform_fake/immediate_main_thread.h"
#include "platform_linux/gio_installed_apps.h"
#include "total_recall/app_catalog.h"
#include "total_recall/app_icon.h"

namespace orvane::bench::total_recall_app_catalog {

using namespace orvane;

void BM_ListInstalledApps(benchmark::State& state) {
  platform::fake::ImmediateMainThread main;
  platform::linux_desktop::GioInstalledApps desktop(main);
  std::size_t entries = 0;
  for (auto _ : state) {
    auto items = desktop.list_installed_apps();
    if (!items) {
      state.SkipWithError(items.error().c_str());
      return;
    }
    entries = total_recall::build_app_catalog(*items).size();
    benchmark::DoNotOptimize(entries);
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ListInstalledApps)->Unit(benchmark::kMillisecond);

void BM_OneAppIcon(benchmark::State& state) {
  platform::fake::ImmediateMainThread main;
  platform::linux_desktop::GioInstalledApps desktop(main);
  auto items = desktop.list_installed_apps();
  std::vector<std::vector<std::string>> sources;
  for (const auto& entry : total_recall::build_app_catalog(items.value_or(std::vector<platform::InstalledAppItem>{}))) {
    if (entry.icon_sources) sources.push_back(*entry.icon_sources);
  }
  if (sources.empty()) {
    state.SkipWithError("no desktop entry with an icon source");
    return;
  }
  // The theme's index is read by the first look-up; the picker pays that once.
  (void)total_recall::first_app_icon_data_url(sources.front(), desktop);
  std::size_t next = 0, found = 0;
  for (auto _ : state) {
    auto icon = total_recall::first_app_icon_data_url(sources[next++ % sources.size()], desktop);
    found += icon.has_value();
    benchmark::DoNotOptimize(icon);
  }
  state.counters["sources"] = static_cast<double>(sources.size());
  state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OneAppIcon)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::total_recall_app_catalog
