// The sandbox on a developer's home as users have it: ordinary work runs as
// it does on the host, while what the home keeps closed reads as absent or
// empty, never as an unreadable file; and what the sandbox mounts for that
// is a bounded list, not a walk of the home.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>

#include "sandbox/bubblewrap_runner.h"
#include "sandbox_run.h"
#include "support/child_process.h"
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
      {"git, with a linked ~/.gitconfig",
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
      {"toolchains in their managers' default places, a Nix profile among them",
       "for t in cargo nvm pyenv pipx asdf mise sdkman poetry dotnet ghcup bun pnpm nix composer; do $t-hello; done",
       "cargo ran\nnvm ran\npyenv ran\npipx ran\nasdf ran\nmise ran\nsdkman ran\npoetry ran\ndotnet ran\nghcup ran\n"
       "bun ran\npnpm ran\nnix ran\ncomposer tool ran\n"},
      {"the last of a hundred thousand photos", "ls ~/photos/album-099 | tail -n 1 && ls ~/photos | wc -l",
       "img-0999.jpg\n100\n"},
      {"~/.bash_history -> /dev/null leaves /dev whole",
       "readlink ~/.bash_history && echo x >> ~/.bash_history && head -c 4 /dev/urandom | wc -c", "/dev/null\n4\n"},
      {"hidden entries are absent, linked ones too, and the home takes no new one",
       "for f in .netrc .npmrc .ssh .config/gh .config/composer/auth.json .hidden-000 .hidden-002; do "
       "test -e ~/$f || echo \"$f\"; done; touch ~/.made ~/made 2>/dev/null || echo refused",
       ".netrc\n.npmrc\n.ssh\n.config/gh\n.config/composer/auth.json\n.hidden-000\n.hidden-002\nrefused\n"},
      {"the cache holds only Poetry's environments, and the command may fill it",
       "ls -A ~/.cache && mkdir -p ~/.cache/pip && echo made > ~/.cache/pip/x && cat ~/.cache/pip/x", "pypoetry\nmade\n"},
      {"the toolchains' sign-ins read as empty files",
       "for f in .cargo/credentials.toml .cargo/config.toml .nvm/versions/node/v20.0.0/etc/npmrc; do "
       "echo \"$f $(wc -c < ~/$f)\"; done",
       ".cargo/credentials.toml 0\n.cargo/config.toml 0\n.nvm/versions/node/v20.0.0/etc/npmrc 0\n"},
      {"where settings link to reads as an empty folder but for the git settings an include names there",
       "ls -A ~/dotfiles", "gitconfig.local\n"},
      {"of ~/.local/share only the toolchains show", "ls ~/.local/share", "mise\npipx\npnpm\npypoetry\nvirtualenvs\n"},
      {"no sign-in anywhere in the hidden places",
       "grep -r -a -l -e -secret ~/.[a-z]* ~/dotfiles 2>/dev/null; echo \"grep: $?\"", "grep: 1\n"},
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

// What the managers' run commands read and write, and git with the user's
// settings, give in the sandbox what they give on the host; and git's
// settings there hold none of what signs in.
TEST_F(SandboxOnADeveloperHome, RunCommandsAndGitGiveTheHostsAnswer) {
  const std::vector<std::string> environment = {"PATH=" + home().path_variable(), "HOME=" + home().path().string(),
                                                "LANG=C.UTF-8", "GIT_AUTHOR_DATE=2026-01-01T00:00:00Z"};
  struct Case {
    std::string name, script, out;
  };
  const Case cases[] = {
      {"poetry run", "cd ~/projects/app && poetry run app-hello", "poetry env ran\n"},
      {"mise exec, which writes its state", "cd ~/projects/app && mise exec -- mise-hello", "mise ran\n"},
      {"pipenv's and conda's environments",
       "~/.local/share/virtualenvs/app-Xk3pQ2aZ/bin/pipenv-hello && ~/.conda/envs/work/bin/conda-hello",
       "pipenv env ran\nconda env ran\n"},
      {"git's identity", "git var GIT_AUTHOR_IDENT", "Closed <closed@example.com> 1767225600 +0000\n"},
      {"an alias from an include", "git -C ~/projects/app hist", "first commit\n"},
      {"~/.config/git/config", "git config init.defaultBranch", "trunk\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sandboxed = testing::run_to_end({"/bin/sh", "-c", c.script}, workspace(),
                                         {{"PATH", home().path_variable()}, {"HOME", home().path().string()},
                                          {"LANG", "C.UTF-8"}, {"GIT_AUTHOR_DATE", "2026-01-01T00:00:00Z"}});
    ASSERT_TRUE(sandboxed) << sandboxed.error();
    EXPECT_EQ(sandboxed->stdout_text, c.out) << sandboxed->stderr_text;
    EXPECT_EQ(sandboxed->exit_code, 0) << sandboxed->stderr_text;
    const test::ChildResult host = test::run_child({"/bin/sh", "-c", c.script}, workspace(), environment);
    EXPECT_EQ(host.out, c.out) << host.err;
  }
  fs::remove_all(home() / ".local/state/mise");
  auto listed = run("git config --list --show-origin");
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_THAT(listed->stdout_text, ::testing::HasSubstr("alias.hist=log --format=%s"));
  for (const char* sign_in : {"-secret", "credential.", "insteadof", "extraheader"}) {
    EXPECT_THAT(listed->stdout_text, ::testing::Not(::testing::HasSubstr(sign_in)));
  }
  // mise's state is the command's own: the host's stays as it was.
  ASSERT_TRUE(run("cd ~/projects/app && mise exec -- mise-hello"));
  EXPECT_FALSE(fs::exists(home() / ".local/state/mise"));
}

// A Maven build offline from the home's repository: a plugin of one goal
// that prints a line, built with the system's javac against Maven's own
// plugin API, in ~/.m2/repository with what Maven adds to every plugin
// (plexus-utils 1.1), bound to a tiny project's validate phase. The
// repository is read-only in the sandbox, and the build writes nothing there.
TEST_F(SandboxOnADeveloperHome, AMavenBuildRunsOfflineFromTheHomesRepository) {
  const fs::path maven_lib = "/usr/share/maven/lib";
  if (::access("/usr/bin/mvn", X_OK) != 0 || ::access("/usr/bin/javac", X_OK) != 0 || !fs::exists(maven_lib)) {
    GTEST_SKIP() << "Maven or javac is not installed";
  }
  const test::TempDir build;
  test::write_file(build / "src/com/example/HelloMojo.java",
                   "package com.example;\npublic class HelloMojo extends org.apache.maven.plugin.AbstractMojo {\n"
                   "  public void execute() { System.out.println(\"maven plugin ran\"); }\n}\n");
  test::write_file(build / "classes/META-INF/maven/plugin.xml",
                   "<plugin><name>hello</name><groupId>com.example</groupId><artifactId>hello-maven-plugin</artifactId>"
                   "<version>1.0</version><goalPrefix>hello</goalPrefix><mojos><mojo><goal>hello</goal>"
                   "<implementation>com.example.HelloMojo</implementation><language>java</language>"
                   "<instantiationStrategy>per-lookup</instantiationStrategy><executionStrategy>once-per-session"
                   "</executionStrategy><threadSafe>true</threadSafe><parameters/></mojo></mojos><dependencies/></plugin>");
  const fs::path repository = home() / ".m2/repository";
  const fs::path plugin = repository / "com/example/hello-maven-plugin/1.0";
  fs::create_directories(plugin);
  for (const std::vector<std::string>& step :
       {std::vector<std::string>{"/usr/bin/javac", "-d", (build / "classes").string(), "-cp",
                                 (maven_lib / "maven-plugin-api-3.x.jar").string(),
                                 (build / "src/com/example/HelloMojo.java").string()},
        std::vector<std::string>{"/usr/bin/jar", "cf", (plugin / "hello-maven-plugin-1.0.jar").string(), "-C",
                                 (build / "classes").string(), "."}}) {
    const test::ChildResult made = test::run_child(step, build.path(), {"PATH=/usr/bin:/bin"});
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
  }
  test::write_file(plugin / "hello-maven-plugin-1.0.pom",
                   "<project><modelVersion>4.0.0</modelVersion><groupId>com.example</groupId>"
                   "<artifactId>hello-maven-plugin</artifactId><version>1.0</version><packaging>maven-plugin</packaging></project>");
  const fs::path utils = repository / "org/codehaus/plexus/plexus-utils/1.1";
  fs::create_directories(utils);
  fs::copy_file(maven_lib / "plexus-utils.jar", utils / "plexus-utils-1.1.jar");
  test::write_file(utils / "plexus-utils-1.1.pom",
                   "<project><modelVersion>4.0.0</modelVersion><groupId>org.codehaus.plexus</groupId>"
                   "<artifactId>plexus-utils</artifactId><version>1.1</version></project>");
  test::write_file(home() / "projects/maven-app/pom.xml",
                   "<project><modelVersion>4.0.0</modelVersion><groupId>com.example</groupId><artifactId>app</artifactId>"
                   "<version>1.0</version><packaging>pom</packaging><build><plugins><plugin><groupId>com.example</groupId>"
                   "<artifactId>hello-maven-plugin</artifactId><version>1.0</version><executions><execution>"
                   "<phase>validate</phase><goals><goal>hello</goal></goals></execution></executions></plugin></plugins>"
                   "</build></project>");
  // Java takes the home from the account, not from HOME: the repository is named.
  auto built = run("cd ~/projects/maven-app && mvn -o -q -B -Dstyle.color=never -Dmaven.repo.local=$HOME/.m2/repository validate");
  ASSERT_TRUE(built) << built.error();
  EXPECT_THAT(built->stdout_text, ::testing::HasSubstr("maven plugin ran")) << built->stderr_text;
  EXPECT_EQ(built->exit_code, 0) << built->stdout_text << built->stderr_text;
}

// The home costs one bind for each visible entry at its top, whatever lies
// below them, and nothing for a hidden one: 150 of them, and a hundred more,
// change no argument. Beside the home, what is closed or shown again lies
// below its hidden entries or outside it, and the one visible folder closed
// is the dotfiles folder that settings link into.
TEST_F(SandboxOnADeveloperHome, ClosesTheHomeWhateverItsHiddenEntriesAndMountsNothingBelowItsVisibleOnes) {
  const test::ScopedEnv config_home("XDG_CONFIG_HOME", std::nullopt), data_home("XDG_DATA_HOME", std::nullopt),
      state_home("XDG_STATE_HOME", std::nullopt), codex_home("CODEX_HOME", std::nullopt),
      path("PATH", home().path_variable());
  fs::create_directories(workspace());
  const SandboxHost host{.config_dir = home() / ".config/Orvane", .home = home().path()};
  auto layout = sandbox_layout(workspace(), workspace().string(), host);
  ASSERT_TRUE(layout) << layout.error();
  EXPECT_EQ(layout->home, home().path());
  std::vector<fs::path> entries = layout->home_entries;
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<fs::path>{home() / "dotfiles", home() / "photos", home() / "projects"}));
  EXPECT_EQ(layout->home_links, (std::vector<SandboxLink>{{home() / ".bash_history", "/dev/null"},
                                                          {home() / ".nix-profile", fs::canonical(home() / ".nix-profile")}}));
  EXPECT_EQ(layout->private_dirs, std::vector<fs::path>{home() / "dotfiles"});
  EXPECT_EQ(layout->private_files, std::vector<fs::path>{});
  for (const auto* places : {&layout->reopened_dirs, &layout->hidden_files, &layout->hidden_dirs}) {
    for (const fs::path& place : *places) {
      const fs::path below = place.lexically_relative(home().path());
      EXPECT_TRUE(!below.empty() && below.begin()->string().starts_with('.')) << place;
    }
  }
  std::vector<fs::path> hidden = layout->hidden_files;
  std::sort(hidden.begin(), hidden.end());
  EXPECT_EQ(hidden, (std::vector<fs::path>{home() / ".cargo/config.toml", home() / ".cargo/credentials.toml",
                                           home() / ".nvm/versions/node/v20.0.0/etc/npmrc"}));

  const std::vector<std::string> arguments = bubblewrap_arguments(*layout, {"true"}, 3, 4, {});
  for (int i = 0; i < 100; ++i) test::write_file(home() / fmt::format(".more-{:03}", i), "more-secret\n");
  auto more = sandbox_layout(workspace(), workspace().string(), host);
  for (int i = 0; i < 100; ++i) fs::remove(home() / fmt::format(".more-{:03}", i));
  ASSERT_TRUE(more) << more.error();
  EXPECT_EQ(bubblewrap_arguments(*more, {"true"}, 3, 4, {}), arguments);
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

// A home with more visible entries at its top than hidden ones, which would
// cost more mounts shown again one by one, is closed entry by entry instead:
// its hidden files read as empty files and its hidden folders as empty
// ones, while the toolchains still run.
TEST(SandboxOnAHomeOfManyVisibleEntries, ClosesItsHiddenEntriesOneByOne) {
  const test::TempDir dir;
  const fs::path home = fs::canonical(dir.path());
  for (int i = 0; i < 30; ++i) test::write_file(home / fmt::format("download-{:04}.txt", i), "");
  test::write_file(home / "download-0000.txt", "visible\n");
  test::write_file(home / ".netrc", "machine example.com password netrc-secret\n");
  test::write_file(home / ".config/app/settings", "settings-secret\n");
  test::write_file(home / ".cargo/bin/cargo-hello", "#!/bin/sh\necho 'cargo ran'\n");
  fs::permissions(home / ".cargo/bin/cargo-hello", fs::perms::owner_all);
  fs::create_directories(home / "workspace");
  auto result = testing::run_to_end(
      {"/bin/sh", "-c", "cat ~/download-0000.txt && wc -c < ~/.netrc && ls -A ~/.config | wc -l && cargo-hello"},
      home / "workspace",
      {{"PATH", (home / ".cargo/bin").string() + ":/usr/bin:/bin"}, {"HOME", home.string()}, {"LANG", "C.UTF-8"}});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->stdout_text, "visible\n0\n0\ncargo ran\n") << result->stderr_text;
}

}  // namespace
}  // namespace orvane::sandbox
