// An unattended file-tool change on a developer's home whose hidden part
// holds 300,000 entries (goal: a change into ~/Documents admitted in under
// 2 s): toolchains (~/.rustup, ~/.pyenv), caches, a browser's profile in
// ~/.config and a game library in ~/.local/share, with a stow link four
// levels below ~/.config whose target must stay refused (each round admits
// the one change and refuses the other). The check reads each
// hidden folder's entries once, less the caches and the toolchains below
// their own top; the second home holds its entries where the check reads them
// all (programs' settings no list knows); the third holds 78,000 folders of
// what programs fill by themselves (npm's cache, an editor's extensions, the
// Trash), which the check reads only at their top.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "agent_tools/file_change_support.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::bench::hidden_home_write {

namespace fs = std::filesystem;

// Where the hidden part's entries lie.
enum class HiddenPart {
  toolchains_and_caches,
  programs_settings,  // folders the check reads, as no list knows them
  programs_data,      // folders programs fill by themselves
};

// `folders` folders below `root`, each holding `files` empty files, a hundred to a parent.
void write_folders(const fs::path& root, std::size_t folders, std::size_t files) {
  for (std::size_t i = 0; i < folders; ++i) {
    const fs::path parent = root / fmt::format("{:03}", i / 100);
    if (i % 100 == 0) fs::create_directories(parent);
    const fs::path folder = parent / fmt::format("{:02}", i % 100);
    if (::mkdir(folder.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + folder.string());
    for (std::size_t j = 0; j < files; ++j) {
      const int fd = ::open((folder / fmt::format("entry-{}", j)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0) throw std::runtime_error("cannot make a file in " + folder.string());
      ::close(fd);
    }
  }
}

struct Home {
  test::TempDir dir;
  fs::path home = fs::canonical(dir.path());

  explicit Home(HiddenPart part) {
    if (part == HiddenPart::programs_data) {
      // Some 340,000 entries in 78,800 folders, near what a user's home held (367,764 in 78,867).
      write_folders(home / ".npm/_cacache/content-v2/sha512", 30'000, 1);
      write_folders(home / ".npm/_cacache/index-v5", 30'000, 1);
      write_folders(home / ".vscode/extensions/ms-python.python-2024.0.1/node_modules", 10'000, 12);
      write_folders(home / ".local/share/Trash/files", 8'000, 10);
    } else {
      const char* places[] = {".rustup/toolchains/stable-x86_64-unknown-linux-gnu/share/doc",
                              ".pyenv/versions/3.12.1/lib/python3.12", ".cache/thumbnails", ".config/chromium/Default",
                              ".local/share/Steam/steamapps"};
      const std::size_t counts[] = {100'000, 60'000, 60'000, 40'000, 40'000};
      for (std::size_t i = 0; i < std::size(counts); ++i) {
        const bool spread = part == HiddenPart::programs_settings;
        test::write_empty_files(spread ? home / fmt::format(".config/program-{}", i) : home / places[i], counts[i]);
      }
    }
    test::write_file(home / "dotfiles/nvim/keymaps.lua", "kept");
    fs::create_directories(home / ".config/a/b/c");
    fs::create_directory_symlink(home / "dotfiles/nvim", home / ".config/a/b/c/nvim");
    test::write_file(home / "Documents/control.txt", "kept");
  }
};

void unattended_changes(benchmark::State& state, HiddenPart part) {
  const auto home = std::make_unique<Home>(part);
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
BENCHMARK_CAPTURE(unattended_changes, on_a_home_of_300000_hidden_entries, HiddenPart::toolchains_and_caches)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(unattended_changes, on_300000_entries_of_programs_settings, HiddenPart::programs_settings)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(unattended_changes, on_78000_folders_of_programs_data, HiddenPart::programs_data)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace orvane::bench::hidden_home_write
