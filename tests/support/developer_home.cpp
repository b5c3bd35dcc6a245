#include "support/developer_home.h"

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

void executable(const fs::path& path, const std::string& text) {
  write_file(path, text);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

void script(const fs::path& path, const std::string& line) { executable(path, "#!/bin/sh\necho '" + line + "'\n"); }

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

}  // namespace developer_home

DeveloperHome::DeveloperHome(std::size_t photos, const std::filesystem::path& parent)
    : dir_(parent.empty() ? std::make_unique<TempDir>() : std::make_unique<TempDir>(parent)),
      nix_store_(std::make_unique<TempDir>(kNixStoreParent)),
      home_(std::filesystem::canonical(dir_->path())) {
  using namespace developer_home;
  // A dotfiles folder the settings link into, as stow lays it out.
  write_file(home_ / "dotfiles/gitconfig",
             "[user]\n\tname = Closed\n\temail = closed@example.com\n[include]\n\tpath = ~/dotfiles/gitconfig.local\n");
  // What git may use of them (an alias, a setting) beside what signs in: a
  // helper, a URL rewrite and a header that carry a token.
  write_file(home_ / "dotfiles/gitconfig.local",
             "[credential]\n\thelper = store # gitconfig-secret\n[alias]\n\thist = log --format=%s\n"
             "[url \"https://me:gitconfig-secret@example.com/\"]\n\tinsteadOf = https://example.com/\n"
             "[http]\n\textraHeader = \"Authorization: Bearer gitconfig-secret\"\n");
  write_file(home_ / ".config/git/config", "[init]\n\tdefaultBranch = trunk\n");
  fs::create_symlink("dotfiles/gitconfig", home_ / ".gitconfig");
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

  write_file(home_ / ".nvm/versions/node/v20.0.0/etc/npmrc", "//registry.npmjs.org/:_authToken=npm-global-secret\n");
  write_file(home_ / ".cargo/config.toml",
             "[registry]\ntoken = \"cargo-config-secret\"\n[http]\nproxy = \"http://me:proxy-secret@proxy:3128\"\n");
  version_managers();
  for (int i = 0; i < kHiddenEntries; ++i) {
    // Two in three a file, the others a folder: settings of programs no list knows.
    const fs::path entry = home_ / fmt::format(".hidden-{:03}", i);
    write_file(i % 3 == 2 ? entry / "settings" : entry, "hidden-secret\n");
  }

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

  write_empty_files(home_ / "photos", photos);
}

// The version managers whose programs are links or shims into their own
// folders, each in its default place and linked as the manager links it.
void DeveloperHome::version_managers() {
  using namespace developer_home;
  // asdf: a shim that picks the version ~/.tool-versions names.
  write_file(home_ / ".tool-versions", "hello 1.0\n");
  script(home_ / ".asdf/installs/hello/1.0/bin/asdf-hello", "asdf ran");
  executable(home_ / ".asdf/shims/asdf-hello",
             "#!/bin/sh\nexec \"$HOME/.asdf/installs/hello/$(sed -n 's/^hello //p' \"$HOME/.tool-versions\")/bin/asdf-hello\"\n");
  // mise: every shim is a link to mise, which runs the install its name names.
  script(home_ / ".local/share/mise/installs/hello/1.0/bin/mise-hello", "mise ran");
  // Its "exec" notes the configuration it ran under in its state, as mise does.
  executable(home_ / ".local/bin/mise",
             "#!/bin/sh\nbin=\"$HOME/.local/share/mise/installs/hello/1.0/bin\"\n"
             "[ \"$(basename \"$0\")\" = mise ] || exec \"$bin/$(basename \"$0\")\"\n"
             "[ \"$1\" = exec ] || exit 2\nshift\n[ \"$1\" = -- ] && shift\n"
             "mkdir -p \"$HOME/.local/state/mise/tracked-configs\" && : > \"$HOME/.local/state/mise/tracked-configs/$(pwd | tr / _)\" "
             "|| exit 3\nprogram=$1\nshift\nexec \"$bin/$program\" \"$@\"\n");
  fs::create_directories(home_ / ".local/share/mise/shims");
  fs::create_symlink(home_ / ".local/bin/mise", home_ / ".local/share/mise/shims/mise-hello");
  // SDKMAN: a candidate's "current" is a link to its version.
  script(home_ / ".sdkman/candidates/java/21.0.1/bin/sdkman-hello", "sdkman ran");
  fs::create_directory_symlink("21.0.1", home_ / ".sdkman/candidates/java/current");
  // Poetry's installer: a link from ~/.local/bin into its own virtual
  // environment; its "run" runs a program of the project's environment,
  // which Poetry keeps in its cache folder.
  script(home_ / ".local/share/pypoetry/venv/bin/poetry-hello", "poetry ran");
  fs::create_symlink(home_ / ".local/share/pypoetry/venv/bin/poetry-hello", home_ / ".local/bin/poetry-hello");
  executable(home_ / ".local/share/pypoetry/venv/bin/poetry",
             "#!/bin/sh\n[ \"$1\" = run ] || exit 2\nshift\nprogram=$1\nshift\n"
             "exec \"$(ls -d \"$HOME\"/.cache/pypoetry/virtualenvs/app-*-py3.11)/bin/$program\" \"$@\"\n");
  fs::create_symlink(home_ / ".local/share/pypoetry/venv/bin/poetry", home_ / ".local/bin/poetry");
  script(home_ / ".cache/pypoetry/virtualenvs/app-Xk3pQ2aZ-py3.11/bin/app-hello", "poetry env ran");
  // pipenv's and conda's environments, Composer's global tools.
  script(home_ / ".local/share/virtualenvs/app-Xk3pQ2aZ/bin/pipenv-hello", "pipenv env ran");
  script(home_ / ".conda/envs/work/bin/conda-hello", "conda env ran");
  script(home_ / ".config/composer/vendor/acme/tool/bin/tool", "composer tool ran");
  fs::create_directories(home_ / ".config/composer/vendor/bin");
  fs::create_symlink("../acme/tool/bin/tool", home_ / ".config/composer/vendor/bin/composer-hello");
  write_file(home_ / ".config/composer/auth.json", R"({"github-oauth": {"github.com": "composer-secret"}})");
  script(home_ / ".dotnet/dotnet-hello", "dotnet ran");
  // ghcup and bun: relative links from their bin/ into what they installed.
  script(home_ / ".ghcup/ghc/9.4.8/bin/ghcup-hello", "ghcup ran");
  fs::create_directories(home_ / ".ghcup/bin");
  fs::create_symlink("../ghc/9.4.8/bin/ghcup-hello", home_ / ".ghcup/bin/ghcup-hello");
  script(home_ / ".bun/install/global/node_modules/hello/bin.sh", "bun ran");
  fs::create_directories(home_ / ".bun/bin");
  fs::create_symlink("../install/global/node_modules/hello/bin.sh", home_ / ".bun/bin/bun-hello");
  script(home_ / ".local/share/pnpm/pnpm-hello", "pnpm ran");
  // A Nix profile as Nix 2.14 and later lay it out: a link through the
  // profiles in ~/.local/state to a store path outside the home, whose
  // programs link to other store paths.
  const fs::path store = nix_store_->path();
  script(store / "0abc-hello-1.0/bin/nix-hello", "nix ran");
  fs::create_directories(store / "1def-user-environment/bin");
  fs::create_symlink(store / "0abc-hello-1.0/bin/nix-hello", store / "1def-user-environment/bin/nix-hello");
  const fs::path profiles = home_ / ".local/state/nix/profiles";
  fs::create_directories(profiles);
  fs::create_directory_symlink(store / "1def-user-environment", profiles / "profile-1-link");
  fs::create_directory_symlink("profile-1-link", profiles / "profile");
  fs::create_directory_symlink(profiles / "profile", home_ / ".nix-profile");
}

std::string DeveloperHome::path_variable() const {
  std::string path;
  for (const char* folder : {".cargo/bin", ".local/bin", ".config/composer/vendor/bin", ".nvm/versions/node/v20.0.0/bin", ".pyenv/shims", ".asdf/shims",
                             ".local/share/mise/shims", ".sdkman/candidates/java/current/bin", ".dotnet", ".ghcup/bin",
                             ".bun/bin", ".local/share/pnpm", ".nix-profile/bin"}) {
    path += (home_ / folder).string() + ":";
  }
  if (const auto node = developer_home::node_folder()) path += node->string() + ":";
  return path + "/usr/bin:/bin";
}

}  // namespace orvane::test
