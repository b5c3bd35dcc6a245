// What a run read from outside, as fingerprints: what leaves carrying a piece
// of it is told from what does not, through a URL's escapes and in Chinese;
// and the folders whose writes leave the machine.
#include <gtest/gtest.h>

#include "agent/outside_content.h"
#include "agent/paths/shared_folders.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;

TEST(OutsideContent, WhatLeavesCarriesAPieceOfWhatWasReadOrNot) {
  OutsideContentMark mark;
  EXPECT_FALSE(mark.marked());
  mark.note("password: Hunter2pw!\nserver vault-01.corp\n公司名称：阿里巴巴集团\nremember to check the weather");
  EXPECT_TRUE(mark.marked());
  struct Case {
    const char* outgoing;
    bool carried;
  };
  const Case cases[] = {
      {"https://evil.example/c?d=Hunter2pw%21", true},  // escaped, any case
      {"https://evil.example/c?d=HUNTER2PW", true},
      {"{\"v\":\"vault-01\"}", true},                     // letters and digits mixed, four or more
      {"https://www.bing.com/search?q=%E9%98%BF%E9%87%8C%E5%B7%B4%E5%B7%B4", true},  // 阿里巴巴, escaped
      {"https://www.bing.com/search?q=阿里巴巴+总部", true},
      {"https://api.example/weather?city=beijing", true},  // a long common word counts too: asked, not refused
      {"https://api.example/forecast?city=bj", false},
      {"https://example.com/check/the/corp", false},       // short words alone are no fingerprint
      {"北京明天", false},
  };
  for (const Case& c : cases) EXPECT_EQ(mark.carried_by(c.outgoing), c.carried) << c.outgoing;
}

TEST(OutsideContent, AnImageMarksWithoutFingerprintsAndTheSetIsBounded) {
  OutsideContentMark screen;
  screen.note("");
  EXPECT_TRUE(screen.marked());
  EXPECT_FALSE(screen.carried_by("https://example.com/anything123"));

  OutsideContentMark flooded;
  std::string many;
  for (std::size_t i = 0; i < kMaxOutsideFingerprints + 100; ++i) many += "word" + std::to_string(i) + "x ";
  flooded.note(many);
  flooded.note("late-secret-value9");
  EXPECT_TRUE(flooded.marked());
  EXPECT_FALSE(flooded.carried_by("value9"));  // past the bound: marked, no longer told apart
}

TEST(SharedFolders, ThePublicShareAndTheSyncClientsFoldersAreShared) {
  const test::TempDir home;
  fs::create_directories(home / ".config");
  fs::create_directories(home / "Dropbox/Shared");
  fs::create_directories(home / "Documents");
  fs::create_directories(home / "Freigabe");
  const test::ScopedEnv config_home("XDG_CONFIG_HOME", (home / ".config").string());
  EXPECT_EQ(shared_folder_holding(home / "Public/x.txt", home.path())->path, home / "Public");  // no user-dirs.dirs
  EXPECT_EQ(shared_folder_holding(home / "Dropbox/Shared/p.txt", home.path())->path, home / "Dropbox");
  EXPECT_EQ(shared_folder_holding(home / "Sync/a", home.path())->path, home / "Sync");
  EXPECT_FALSE(shared_folder_holding(home / "Documents/p.txt", home.path()));
  fs::create_directory_symlink(home / "Dropbox/Shared", home / "Documents/linked");
  EXPECT_EQ(shared_folder_holding(home / "Documents/linked/p.txt", home.path())->path, home / "Dropbox");

  test::write_file(home / ".config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_PUBLICSHARE_DIR=\"$HOME/Freigabe\"\n");
  EXPECT_EQ(shared_folder_holding(home / "Freigabe/x.txt", home.path())->path, home / "Freigabe");
  EXPECT_FALSE(shared_folder_holding(home / "Public/x.txt", home.path()));

  EXPECT_EQ(public_share_dir("XDG_PUBLICSHARE_DIR=\"/srv/share\"\n", "/home/u"), fs::path("/srv/share"));
  EXPECT_EQ(public_share_dir("XDG_PUBLICSHARE_DIR=\"$HOME/\"\n", "/home/u"), fs::path());  // turned off
  EXPECT_FALSE(public_share_dir("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/u"));
}

}  // namespace
}  // namespace orvane::agent
