// Wiping the Total Recall store: everything under its root goes, a missing
// root is no failure, and a link in the root's place never leads the wipe
// into its target.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"
#include "total_recall/store_root.h"

namespace orvane::total_recall {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

TEST(TotalRecallRoot, WipeRemovesEveryFolderOfTheStore) {
  test::TempDir config;
  const fs::path root = total_recall_root(config.path());
  EXPECT_EQ(root, config / "memory" / ".total-recall");
  write(root / "events" / "2026-12-18.jsonl");
  write(root / "screenshots" / "2026-12-18" / "a.jpg");
  write(root / "episodes" / "index.json");
  write(config / "memory" / "style.md");

  ASSERT_TRUE(remove_total_recall_root(root));
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(fs::exists(config / "memory" / "style.md"));
  // A second wipe finds nothing and still succeeds.
  EXPECT_TRUE(remove_total_recall_root(root));
}

TEST(TotalRecallRoot, ALinkAsTheRootIsRemovedNotFollowed) {
  test::TempDir config;
  const fs::path root = total_recall_root(config.path());
  write(config / "elsewhere" / "keep.txt");
  fs::create_directories(root.parent_path());
  fs::create_directory_symlink(config / "elsewhere", root);

  ASSERT_TRUE(remove_total_recall_root(root));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
  EXPECT_TRUE(fs::exists(config / "elsewhere" / "keep.txt"));
}

// What a process stopped between staging and renaming leaves, anywhere in the
// store, goes at start-up; the files themselves stay, and a link out of the
// store is not followed.
TEST(TotalRecallRoot, StartUpSweepsStagedCopiesOnly) {
  test::TempDir config;
  const fs::path root = total_recall_root(config.path());
  const fs::path staged[] = {root / "events" / ".2024-05-01.k3P9xQ.tmp",
                             root / "assets" / "2024-05-01" / ".tr_1_00000001.a1b2c3.tmp",
                             root / "agent" / "runs" / ".wechat-1a2b3c4d.zz9zz9.tmp",
                             root / "agent" / "backups" / ".dictionary.qwerty.tmp"};
  for (const fs::path& path : staged) write(path);
  const fs::path kept[] = {root / "events" / "2024-05-01.jsonl", root / "assets" / "2024-05-01" / "tr_1_00000001.jpg",
                           root / "events" / ".notes.tmp", config / "outside" / ".elsewhere.abcdef.tmp"};
  for (const fs::path& path : kept) write(path);
  fs::create_directory_symlink(config / "outside", root / "assets" / "linked");

  EXPECT_EQ(remove_stale_store_temp_files(root), std::size(staged));
  for (const fs::path& path : staged) EXPECT_FALSE(fs::exists(path)) << path;
  for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_EQ(remove_stale_store_temp_files(config / "missing"), 0u);
}

}  // namespace
}  // namespace orvane::total_recall
