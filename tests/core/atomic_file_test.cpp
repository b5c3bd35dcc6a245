/*
 * Tests replacing a file through a temporary sibling: stage the new content, then commit it over
 * the target or only if the target is missing. Throughout, the target holds either its old content
 * or the complete new one, and no temporary file outlives its staging object. Faults injected at
 * each step check this for failures.
 */
#include "core/atomic_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/atomic_file_faults.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::core {
namespace {

using test::read_file;

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified, so the names are sorted to allow a direct comparison.
  std::sort(names.begin(), names.end());
  return names;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  // Built from dir, so it must stay declared after it.
  fs::path target = dir / "config.json";
};

TEST_F(AtomicFileTest, ReplacesTheTargetOwnerOnlyAndLeavesNoTemporaryFile) {
  std::ofstream(target) << "old";
  ASSERT_TRUE(write_file_atomically(target, "{\n  \"new\": true\n}"));
  EXPECT_EQ(read_file(target), "{\n  \"new\": true\n}");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.json"});
}

TEST_F(AtomicFileTest, StagingWritesATemporarySiblingAndLeavesTheTargetAlone) {
  std::ofstream(target) << "old";
  auto staged = stage_file(target, "new");
  ASSERT_TRUE(staged);
  const std::string name = staged->temp_path().filename().string();
  EXPECT_EQ(staged->temp_path().parent_path(), dir.path());
  // The name has 18 characters: 8 for ".config.", 4 for ".tmp" and so 6 that vary.
  EXPECT_TRUE(name.starts_with(".config.") && name.ends_with(".tmp") && name.size() == 18) << name;
  EXPECT_EQ(read_file(staged->temp_path()), "new");
  EXPECT_EQ(read_file(target), "old");

  // Copied now, because the staging object it is read from is replaced on the next line.
  const fs::path temp_path = staged->temp_path();
  staged = stage_file(target, "other");  // dropping the first staging deletes its file
  EXPECT_FALSE(fs::exists(temp_path));
}

TEST_F(AtomicFileTest, AFailureAtAnyStepKeepsTheOldFileAndRemovesTheTemporaryOne) {
  struct Case {
    AtomicWriteStep step;
    std::string message;
  };
  const std::vector<Case> cases = {
      {AtomicWriteStep::create_temp, "Failed to create temporary file: No space left on device (os error 28)"},
      {AtomicWriteStep::write, "Failed to write temporary file: No space left on device (os error 28)"},
      {AtomicWriteStep::sync, "Failed to sync temporary file: No space left on device (os error 28)"},
      {AtomicWriteStep::replace, "Failed to replace file atomically: No space left on device (os error 28)"},
  };
  // Written once, so the same content has to survive all four failures in a row.
  std::ofstream(target) << "old content";
  for (const Case& c : cases) {
    ScopedAtomicWriteFault fault(c.step);
    auto written = write_file_atomically(target, "new content that never lands");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), c.message);
    EXPECT_EQ(read_file(target), "old content");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.json"});
  }
  // The faults ended with their loop rounds, and the earlier failures left nothing behind that
  // blocks a new write.
  EXPECT_TRUE(write_file_atomically(target, "fine again"));
  EXPECT_EQ(read_file(target), "fine again");
}

TEST_F(AtomicFileTest, CommitWithoutReplacingCreatesOnlyWhenTheTargetIsMissing) {
  auto first = stage_file(target, "first");
  ASSERT_TRUE(first);
  auto created = std::move(*first).commit_no_replace();
  ASSERT_TRUE(created);
  EXPECT_EQ(*created, CreateOutcome::created);

  auto second = stage_file(target, "second");
  // Staging works even though the target exists; only the commit decides whether it may be
  // created.
  ASSERT_TRUE(second);
  auto existing = std::move(*second).commit_no_replace();
  ASSERT_TRUE(existing);
  // An existing target is reported as a value, so callers can tell it from a real error. The
  // staged file is removed all the same.
  EXPECT_EQ(*existing, CreateOutcome::already_exists);
  EXPECT_EQ(read_file(target), "first");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.json"});
}

TEST_F(AtomicFileTest, AMissingFolderFailsAtCreation) {
  // The parent folder is not created on demand, so the very first step fails.
  auto written = write_file_atomically(dir / "absent" / "config.json", "x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Failed to create temporary file: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace orvane::core
