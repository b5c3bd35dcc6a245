// The shell starts on every home as users lay them out: closed as a whole
// (few visible entries) or entry by entry (a fresh desktop's XDG folders
// outnumber its dotfiles), each with git's settings in ~/.gitconfig, in a
// ~/.gitconfig linked into a dotfiles folder, only in ~/.config/git/config,
// or nowhere. Git reads them where it looks, resolves their includeIf in
// the project as the host's git does, and finds nothing that signs in.
#include <gtest/gtest.h>

#include <string>

#include "sandbox_run.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::sandbox {
namespace {

namespace fs = std::filesystem;

enum class Settings { file, link, xdg_only, none };

struct HomeCase {
  const char* name;
  bool many_visible;
  Settings settings;
};

// The personal address, and the work one for the projects in ~/work.
void write_settings(const fs::path& home, Settings settings) {
  const std::string personal = "[user]\n\tname = Person\n\temail = personal@example.com\n"
                               "[credential]\n\thelper = store\n";
  const std::string work = "[user]\n\temail = work@example.com\n";
  switch (settings) {
    case Settings::file:
      test::write_file(home / ".gitconfig", personal + "[includeIf \"gitdir:~/work/\"]\n\tpath = ~/.gitconfig-work\n");
      test::write_file(home / ".gitconfig-work", work);
      break;
    case Settings::link:
      test::write_file(home / "dotfiles/gitconfig", personal + "[includeIf \"gitdir:~/work/\"]\n\tpath = ~/dotfiles/work\n");
      test::write_file(home / "dotfiles/work", work);
      fs::create_symlink("dotfiles/gitconfig", home / ".gitconfig");
      break;
    case Settings::xdg_only:
      // A relative include lies beside the file that names it.
      test::write_file(home / ".config/git/config", personal + "[includeIf \"gitdir:~/work/\"]\n\tpath = work\n");
      test::write_file(home / ".config/git/work", work);
      break;
    case Settings::none: break;
  }
}

TEST(GitOnEveryHome, EveryCommandStartsAndGitReadsTheProjectsSettings) {
  const HomeCase cases[] = {
      {"closed as a whole, ~/.gitconfig a file", false, Settings::file},
      {"closed as a whole, ~/.gitconfig a link", false, Settings::link},
      {"closed as a whole, only ~/.config/git/config", false, Settings::xdg_only},
      {"closed as a whole, no settings", false, Settings::none},
      {"closed entry by entry, ~/.gitconfig a file", true, Settings::file},
      {"closed entry by entry, ~/.gitconfig a link", true, Settings::link},
      {"closed entry by entry, only ~/.config/git/config", true, Settings::xdg_only},
      {"closed entry by entry, no settings", true, Settings::none},
  };
  for (const HomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TempDir dir;
    const fs::path home = fs::canonical(dir.path());
    for (const char* hidden : {".bashrc", ".bash_logout", ".profile", ".ssh/id_ed25519", ".cache/x", ".local/share/x"}) {
      test::write_file(home / hidden, "kept\n");
    }
    fs::create_directories(home / ".config");
    if (c.many_visible) {
      for (const char* visible : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Public", "Templates",
                                  "Videos", "snap", "projects"}) {
        fs::create_directories(home / visible);
      }
    }
    write_settings(home, c.settings);
    const fs::path project = home / "work/api";
    fs::create_directories(project);
    const std::vector<std::string> made = {"HOME=" + home.string(), "PATH=/usr/bin:/bin", "GIT_CONFIG_NOSYSTEM=1"};
    ASSERT_EQ(test::run_child({"/usr/bin/git", "init", "-q"}, project, made).exit_code, 0);
    ASSERT_EQ(test::run_child({"/usr/bin/git", "-c", "user.name=a", "-c", "user.email=a@example.com", "commit", "-q",
                               "--allow-empty", "-m", "first"},
                              project, made)
                  .exit_code,
              0);

    const std::string script =
        "echo ran && (git config user.email || echo no address) && git log --format=%s && "
        "(git config credential.helper || echo no helper)";
    const std::string address = c.settings == Settings::none ? "no address" : "work@example.com";
    auto result = testing::run_to_end({"/bin/sh", "-c", script}, project,
                                      {{"PATH", "/usr/bin:/bin"}, {"HOME", home.string()}, {"LANG", "C.UTF-8"}});
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->stdout_text, "ran\n" + address + "\nfirst\nno helper\n") << result->stderr_text;
    EXPECT_EQ(result->exit_code, 0) << result->stderr_text;
    // Outside the project the personal address holds, as on the host.
    if (c.settings != Settings::none) {
      auto outside = testing::run_to_end({"/bin/sh", "-c", "cd ~/Documents 2>/dev/null || cd ~; git config user.email"},
                                         project, {{"PATH", "/usr/bin:/bin"}, {"HOME", home.string()}});
      ASSERT_TRUE(outside) << outside.error();
      EXPECT_EQ(outside->stdout_text, "personal@example.com\n") << outside->stderr_text;
    }
  }
}

}  // namespace
}  // namespace orvane::sandbox
