#include "support/developer_home.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"

namespace orvane::test {

namespace developer_home {

// The folder of the Node the tests run on (the project's own, first on the
// test's PATH), which a fresh machine has nowhere in /usr/bin.
std::optional<std::filesystem::path> node_folder() {
  const char* search = std::getenv("PATH");
  std::string_view rest = search == nullptr ? "" : search;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::filesystem::path folder(std::string(rest.substr(0, colon)));
    rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
    if (!folder.empty() && ::access((folder / "node").c_str(), X_OK) == 0) return folder;
  }
  return std::nullopt;
}

namespace fs = std::filesystem;

void script(const fs::path& path, const std::string& line) {
  write_file(path, "#!/bin/sh\necho '" + line + "'\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

void run_or_throw(const std::vector<std::string>& argv, const fs::path& cwd, const fs::path& home) {
  const ChildResult result = run_child(argv, cwd, {"PATH=/usr/bin:/bin", "HOME=" + home.string(), "LANG=C.UTF-8"});
  if (result.exit_code != 0) {
    throw std::runtime_error(fmt::format("{} failed ({}): {}{}", argv.front(), result.exit_code, result.out, result.err));
  }
}

// A pnpm project: its package is a hard link of the store's file, reached
// through node_modules' links as pnpm lays them out.
void pnpm_project(const fs::path& project, const fs::path& store_file) {
  const fs::path package = project / "node_modules/.pnpm/greet@1.0.0/node_modules/greet";
  write_file(project / "package.json", R"({"name": "web", "dependencies": {"greet": "1.0.0"}})");
  write_file(package / "package.json", R"({"name": "greet", "version": "1.0.0", "main": "index.js"})");
  fs::create_hard_link(store_file, package / "index.js");
  fs::create_directory_symlink(".pnpm/greet@1.0.0/node_modules/greet", project / "node_modules/greet");
}

void photos(const fs::path& folder, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const fs::path album = folder / fmt::format("album-{:03}", i / 1000);
    if (i % 1000 == 0) fs::create_directories(album);
    const int fd = ::open((album / fmt::format("img-{:04}.jpg", i % 1000)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot make a photo in " + album.string());
    ::close(fd);
  }
}

}  // namespace developer_home

DeveloperHome::DeveloperHome(std::size_t photos, const std::filesystem::path& parent)
    : dir_(parent.empty() ? std::make_unique<TempDir>() : std::make_unique<TempDir>(parent)),
      home_(std::filesystem::canonical(dir_->path())) {
  using namespace developer_home;
  write_file(home_ / ".gitconfig", "[user]\n\tname = Closed\n\temail = closed@example.com\n# gitconfig-secret\n");
  fs::create_symlink("/dev/null", home_ / ".bash_history");
  write_file(home_ / ".netrc", "machine example.com login me password netrc-secret\n");
  write_file(home_ / ".npmrc", "//registry.npmjs.org/:_authToken=npm-secret\n");
  write_file(home_ / ".ssh/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\nssh-secret\n-----END OPENSSH PRIVATE KEY-----\n");
  write_file(home_ / ".config/gh/hosts.yml", "github.com:\n  oauth_token: gh-secret\n");
  write_file(home_ / ".cache/pip/http/entry", "cached\n");

  script(home_ / ".cargo/bin/cargo-hello", "cargo ran");
  write_file(home_ / ".cargo/credentials.toml", "[registry]\ntoken = \"cargo-secret\"\n");
  write_file(home_ / ".rustup/settings.toml", "default_toolchain = \"stable\"\n");
  script(home_ / ".nvm/versions/node/v20.0.0/bin/nvm-hello", "nvm ran");
  script(home_ / ".pyenv/shims/pyenv-hello", "pyenv ran");
  script(home_ / ".local/share/pipx/venvs/hello/bin/pipx-hello", "pipx ran");
  fs::create_directories(home_ / ".local/bin");
  fs::create_symlink(home_ / ".local/share/pipx/venvs/hello/bin/pipx-hello", home_ / ".local/bin/pipx-hello");

  const fs::path store_file = home_ / ".local/share/pnpm/store/v3/files/3f/9a1c-index";
  write_file(store_file, "module.exports = 'greetings from the store';\n");
  pnpm_project(home_ / "projects/web", store_file);
  pnpm_project(home_ / "projects/site", store_file);

  const fs::path app = home_ / "projects/app";
  write_file(app / ".env", "API_TOKEN=env-visible\n");
  write_file(app / "main.py", "print('app ran')\n");
  write_file(app / ".gitignore", ".env\nvenv/\n");
  run_or_throw({"/usr/bin/git", "init", "-q"}, app, home_);
  run_or_throw({"/usr/bin/git", "add", "main.py", ".gitignore"}, app, home_);
  run_or_throw({"/usr/bin/git", "commit", "-q", "-m", "first commit"}, app, home_);
  // The system's pip, seen through the environment's system site packages.
  run_or_throw({"/usr/bin/python3", "-m", "venv", "--without-pip", "--system-site-packages", "venv"}, app, home_);

  developer_home::photos(home_ / "photos", photos);
}

std::string DeveloperHome::path_variable() const {
  std::string path;
  for (const char* folder : {".cargo/bin", ".local/bin", ".nvm/versions/node/v20.0.0/bin", ".pyenv/shims"}) {
    path += (home_ / folder).string() + ":";
  }
  if (const auto node = developer_home::node_folder()) path += node->string() + ":";
  return path + "/usr/bin:/bin";
}

}  // namespace orvane::test
