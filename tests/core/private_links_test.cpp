// Where the links inside the home's private places lead, found at any depth
// by one read of each folder: a place that is a link is followed, links
// inside are recorded, the caches (the cache home, a folder tagged with
// CACHEDIR.TAG) are not entered and a toolchain is read only at its top;
// and a hard link of a file there is found however deep it lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "core/credential_files.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::core {
namespace {

namespace fs = std::filesystem;

bool holds(const std::vector<fs::path>& targets, const fs::path& target) {
  return std::find(targets.begin(), targets.end(), target) != targets.end();
}

TEST(PrivateLinks, FoundAtAnyDepthLessCachesAndBelowToolchains) {
  const test::TempDir dir;
  const fs::path home = fs::canonical(dir.path());
  const test::ScopedEnv cache_home("XDG_CACHE_HOME", std::nullopt);
  const char* targets[] = {"deep", "in-cache", "in-tagged", "in-mistagged", "store-top", "below-store", "through-link"};
  for (const char* target : targets) fs::create_directories(home / "dotfiles" / target);
  auto link = [&](const fs::path& at, const char* target) {
    fs::create_directories((home / at).parent_path());
    fs::create_directory_symlink(home / "dotfiles" / target, home / at);
  };
  link(".config/a/b/c/nvim", "deep");
  link(".cache/x/y", "in-cache");
  test::write_file(home / ".local/share/tool/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n# made by tool\n");
  link(".local/share/tool/sub/z", "in-tagged");
  test::write_file(home / ".local/share/other/CACHEDIR.TAG", "not a tag\n");
  link(".local/share/other/z", "in-mistagged");
  link(".cargo/config-folder", "store-top");
  link(".cargo/registry/src/z", "below-store");
  fs::create_directories(home / "Settings/d");
  fs::create_directory_symlink(home / "Settings", home / ".settings");
  link("Settings/d/z", "through-link");

  const std::vector<fs::path> found = link_targets_in(
      {home / ".config", home / ".cache", home / ".local", home / ".cargo", home / ".settings"}, home, {home / ".cargo"});
  for (const char* target : {"deep", "in-mistagged", "store-top", "through-link"}) {
    EXPECT_TRUE(holds(found, home / "dotfiles" / target)) << target;
  }
  for (const char* target : {"in-cache", "in-tagged", "below-store"}) EXPECT_FALSE(holds(found, home / "dotfiles" / target)) << target;
  EXPECT_FALSE(holds(found, home)) << "never the home itself";
}

// What programs fill by themselves is read at its top only: an extension
// the user links in from a project counts, links deep in npm's cache and
// the Trash do not.
TEST(PrivateLinks, WhatProgramsFillByThemselvesIsReadAtItsTopOnly) {
  const test::TempDir dir;
  const fs::path home = fs::canonical(dir.path());
  const test::ScopedEnv data_home("XDG_DATA_HOME", std::nullopt), cache_home("XDG_CACHE_HOME", std::nullopt);
  for (const char* target : {"my-extension", "in-npm-cache", "in-trash"}) fs::create_directories(home / "projects" / target);
  const std::pair<const char*, const char*> links[] = {{".vscode/extensions/me.mine", "my-extension"},
                                                       {".npm/_cacache/content-v2/sha512/ab/cd", "in-npm-cache"},
                                                       {".local/share/Trash/files/old/link", "in-trash"}};
  for (const auto& [link, target] : links) {
    fs::create_directories((home / link).parent_path());
    fs::create_directory_symlink(home / "projects" / target, home / link);
  }
  const std::vector<fs::path> found =
      link_targets_in({home / ".vscode", home / ".npm", home / ".local"}, home, program_data_stores(home));
  EXPECT_TRUE(holds(found, home / "projects/my-extension"));
  EXPECT_FALSE(holds(found, home / "projects/in-npm-cache"));
  EXPECT_FALSE(holds(found, home / "projects/in-trash"));
}

TEST(PrivateLinks, AHardLinkIsFoundHoweverDeepAndOnlyItsOwnFile) {
  const test::TempDir dir;
  const fs::path home = fs::canonical(dir.path());
  test::write_file(home / ".config/a/b/c/d/settings", "kept");
  test::write_file(home / "Documents/other", "kept");
  fs::create_hard_link(home / ".config/a/b/c/d/settings", home / "Documents/copy");
  fs::create_hard_link(home / "Documents/other", home / "Documents/other-copy");
  const auto copy = shared_file_identity(home / "Documents/copy");
  const auto other = shared_file_identity(home / "Documents/other");
  ASSERT_TRUE(copy && other);
  EXPECT_TRUE(names_file_in({home / ".config"}, *copy));
  EXPECT_FALSE(names_file_in({home / ".config"}, *other));
  EXPECT_EQ(shared_file_identity(home / ".config/a"), std::nullopt) << "a folder is no shared file";
}

}  // namespace
}  // namespace orvane::core
