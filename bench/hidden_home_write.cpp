// An unattended file-tool change on a developer's home whose hidden part
// holds 300,000 entries (goal: a change into ~/Documents admitted in under
// 2 s): toolchains (~/.rustup, ~/.pyenv), caches, a browser's profile in
// ~/.config and a game library in ~/.local/share, with a stow link four
// levels below ~/.config whose target must stay refused (each round admits
// the one change and refuses the other). The check reads each
// hidden folder's entries once, less the caches and the toolchains below
// their own top; the second home holds its entries where the check reads them
// all (programs' settings no list knows).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "agent_tools/file_change_support.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::bench::hidden_home_write {

namespace fs = std::filesystem;

// `spread`: the entries lie in folders the check reads (programs' settings
// no list knows) rather than in caches and toolchains.
struct Home {
  test::TempDir dir;
  fs::path home = fs::canonical(dir.path());

  explicit Home(bool spread) {
    const char* places[] = {".rustup/toolchains/stable-x86_64-unknown-linux-gnu/share/doc",
                            ".pyenv/versions/3.12.1/lib/python3.12", ".cache/thumbnails", ".config/chromium/Default",
                            ".local/share/Steam/steamapps"};
    const std::size_t counts[] = {100'000, 60'000, 60'000, 40'000, 40'000};
    for (std::size_t i = 0; i < std::size(counts); ++i) {
      test::write_empty_files(spread ? home / fmt::format(".config/program-{}", i) : home / places[i], counts[i]);
    }
    test::write_file(home / "dotfiles/nvim/keymaps.lua", "kept");
    fs::create_directories(home / ".config/a/b/c");
    fs::create_directory_symlink(home / "dotfiles/nvim", home / ".config/a/b/c/nvim");
    test::write_file(home / "Documents/control.txt", "kept");
  }
};

void unattended_changes(benchmark::State& state, bool spread) {
  const auto home = std::make_unique<Home>(spread);
  const test::ScopedEnv home_variable("HOME", home->home.string()), path("PATH", "/usr/bin:/bin");
  const test::ScopedEnv config_home("XDG_CONFIG_HOME", std::nullopt), data_home("XDG_DATA_HOME", std::nullopt),
      cache_home("XDG_CACHE_HOME", std::nullopt), state_home("XDG_STATE_HOME", std::nullopt);
  const agent::ToolContext context{.data_dir = home->home / ".config/Orvane"};
  for (auto _ : state) {
    if (agent::unattended_host_change_refusal(home->home / "Documents/control.txt", context)) {
      state.SkipWithError("the change into ~/Documents was refused");
      break;
    }
    if (!agent::unattended_host_change_refusal(home->home / "dotfiles/nvim/keymaps.lua", context)) {
      state.SkipWithError("the change behind the stow link went through");
      break;
    }
  }
}
BENCHMARK_CAPTURE(unattended_changes, on_a_home_of_300000_hidden_entries, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(unattended_changes, on_300000_entries_of_programs_settings, true)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace orvane::bench::hidden_home_write
