// The sandbox on a developer's home as users have it: ordinary work runs as
// it does on the host, while what the home keeps closed reads as absent or
// empty, never as an unreadable file; and what the sandbox mounts for that
// is a bounded list, not a walk of the home.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "sandbox/bubblewrap_runner.h"
#include "sandbox_run.h"
#include "support/developer_home.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::sandbox {
namespace {

namespace fs = std::filesystem;

class SandboxOnADeveloperHome : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { home_ = new test::DeveloperHome; }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
  }

  static const test::DeveloperHome& home() { return *home_; }
  static fs::path workspace() { return home() / "projects/workspace"; }

  static Result<SandboxOutput> run(const std::string& script) {
    fs::create_directories(workspace());
    return testing::run_to_end({"/bin/sh", "-c", script}, workspace(),
                               {{"PATH", home().path_variable()}, {"HOME", home().path().string()}, {"LANG", "C.UTF-8"}});
  }

 private:
  static inline test::DeveloperHome* home_ = nullptr;
};

TEST_F(SandboxOnADeveloperHome, OrdinaryWorkRunsAndWhatIsClosedReadsAbsentOrEmpty) {
  struct Case {
    std::string name, script, out;
  };
  const Case cases[] = {
      {"git, with a ~/.gitconfig",
       "git -C ~/projects/app log --format=%s && git -C ~/projects/app status --short && git init -q repo && "
       "git -C repo -c user.name=a -c user.email=a@example.com commit -q --allow-empty -m made && git -C repo log --format=%s",
       "first commit\nmade\n"},
      {"Python in a virtual environment, and its pip",
       "cd ~/projects/app && venv/bin/python main.py && venv/bin/python -m pip --version >/dev/null && echo pip ran",
       "app ran\npip ran\n"},
      {"a project's .env reads as the user reads it", "cd ~/projects/app && python3 -c \"print(open('.env').read(), end='')\"",
       "API_TOKEN=env-visible\n"},
      {"node in two pnpm projects",
       "for p in web site; do (cd ~/projects/$p && node -e \"console.log(require('greet'))\"); done",
       "greetings from the store\ngreetings from the store\n"},
      {"toolchains under hidden folders", "cargo-hello && nvm-hello && pyenv-hello && pipx-hello",
       "cargo ran\nnvm ran\npyenv ran\npipx ran\n"},
      {"the last of a hundred thousand photos", "ls ~/photos/album-099 | tail -n 1 && ls ~/photos | wc -l",
       "img-0999.jpg\n100\n"},
      {"~/.bash_history -> /dev/null leaves /dev whole",
       "readlink ~/.bash_history && echo x >> ~/.bash_history && head -c 4 /dev/urandom | wc -c", "/dev/null\n4\n"},
      {"closed files read as empty files",
       "for f in .gitconfig .netrc .npmrc .cargo/credentials.toml; do test -f ~/$f && echo \"$f $(wc -c < ~/$f)\"; done",
       ".gitconfig 0\n.netrc 0\n.npmrc 0\n.cargo/credentials.toml 0\n"},
      {"closed folders read as empty folders, pnpm's store among them",
       "for d in .ssh .config .cache .local/share/pnpm; do echo \"$d $(ls -A ~/$d | wc -l)\"; done && ls ~/.local/share",
       ".ssh 0\n.config 0\n.cache 0\n.local/share/pnpm 0\npipx\npnpm\n"},
      {"no sign-in anywhere in the hidden places",
       "grep -r -a -l -e -secret ~/.[a-z]* 2>/dev/null; echo \"grep: $?\"", "grep: 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run(c.script);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->stdout_text, c.out) << result->stderr_text;
    EXPECT_EQ(result->exit_code, 0) << result->stderr_text;
    EXPECT_FALSE(result->access_denied) << result->stderr_text;
  }
}

// Every mount lies outside the home's visible part, so neither its size nor
// its hard links change what the sandbox mounts; the toolchain folders that
// are hidden entries of their own are not mounted at all, nor are the shown
// places of a closed folder that holds only a few folders.
TEST_F(SandboxOnADeveloperHome, MountsNothingOfTheVisibleHome) {
  const test::ScopedEnv config_home("XDG_CONFIG_HOME", std::nullopt), data_home("XDG_DATA_HOME", std::nullopt),
      state_home("XDG_STATE_HOME", std::nullopt), codex_home("CODEX_HOME", std::nullopt);
  fs::create_directories(workspace());
  auto layout = sandbox_layout(workspace(), workspace().string(),
                               {.config_dir = home() / ".config/Orvane", .home = home().path()});
  ASSERT_TRUE(layout) << layout.error();
  std::vector<fs::path> mounted;
  for (const auto* places : {&layout->private_files, &layout->private_dirs, &layout->reopened_dirs,
                             &layout->hidden_files, &layout->hidden_dirs}) {
    mounted.insert(mounted.end(), places->begin(), places->end());
  }
  for (const fs::path& place : mounted) {
    // Outside the home ("../..") or below one of its hidden entries.
    const fs::path below = place.lexically_relative(home().path());
    EXPECT_TRUE(!below.empty() && below.begin()->string().starts_with('.')) << place;
  }
  // ~/.local, which holds a few folders only, is closed around what it shows.
  const std::vector<fs::path> expected_private_dirs = {home() / ".cache", home() / ".config",
                                                       home() / ".local/share/pnpm", home() / ".ssh"};
  std::vector<fs::path> private_dirs = layout->private_dirs;
  std::sort(private_dirs.begin(), private_dirs.end());
  EXPECT_EQ(private_dirs, expected_private_dirs);
  EXPECT_EQ(layout->reopened_dirs, std::vector<fs::path>{});
  const std::vector<fs::path> expected_hidden = {home() / ".cargo/credentials.toml"};
  EXPECT_EQ(layout->hidden_files, expected_hidden);
}

// Links from the home's hidden entries: a dotfiles folder the user owns is
// closed with the files linked into it, while a device or a system file
// closes nothing of the system around it (a sandbox without /dev or /etc
// runs nothing).
TEST(SandboxLayoutOfLinkedDotfiles, ClosesTheUsersDotfilesFolderAndNoSystemFolder) {
  const test::TempDir dir;
  const fs::path home = fs::canonical(dir.path()) / "home";
  test::write_file(home / "dotfiles/bashrc", "alias ll='ls -l'\n");
  fs::create_symlink(home / "dotfiles/bashrc", home / ".bashrc");
  fs::create_symlink("/dev/null", home / ".bash_history");
  fs::create_symlink("/etc/passwd", home / ".passwd");
  // Run as root, the home and its dotfiles belong to someone else, as /etc does not.
  if (::geteuid() == 0) {
    for (const fs::path& mine : {home, home / "dotfiles", home / "dotfiles/bashrc"}) ::chown(mine.c_str(), 12345, 12345);
  }
  const test::ScopedEnv config_home("XDG_CONFIG_HOME", std::nullopt), data_home("XDG_DATA_HOME", std::nullopt),
      state_home("XDG_STATE_HOME", std::nullopt), codex_home("CODEX_HOME", std::nullopt);
  const fs::path workspace = dir / "workspace";
  fs::create_directories(workspace);
  auto layout = sandbox_layout(workspace, workspace.string(), {.config_dir = home / ".config/Orvane", .home = home});
  ASSERT_TRUE(layout) << layout.error();
  EXPECT_EQ(layout->private_dirs, std::vector<fs::path>{home / "dotfiles"});
  EXPECT_EQ(layout->private_files, std::vector<fs::path>{"/etc/passwd"});
}

}  // namespace
}  // namespace orvane::sandbox
