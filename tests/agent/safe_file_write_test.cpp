// The checked reads, writes and deletes on a temporary folder: links and
// folders refused, the write modes, the size cap, UTF-8, the identity
// re-check, and writes that leave the old or the new bytes whatever fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "agent/files/safe_file.h"
#include "agent/files/safe_file_jobs.h"
#include "core/atomic_file_faults.h"
#include "core/runtime/runtime.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;

void write_bytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

template <class T>
std::string outcome_text(const SafeFileResult<T>& result) {
  return result ? "ok" : fmt_safe_file_error(result.error());
}

std::vector<std::string> entries_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}


TEST(SafeFileOperations, RefusalsTable) {
  test::TempDir dir;
  write_bytes(dir / "a.txt", "abc");
  fs::create_symlink(dir / "a.txt", dir / "link.txt");
  fs::create_symlink(dir / "missing.txt", dir / "dangling.txt");
  fs::create_directories(dir / "folder");
  fs::create_directory_symlink(dir / "folder", dir / "folder_link");
  write_bytes(dir / "folder" / "inner.txt", "inner");
  write_bytes(dir / "bad.txt", "ok \xff\xfe");
  write_bytes(dir / "cap.bin", std::string(5'242'880, 'x'));
  write_bytes(dir / "over.bin", std::string(5'242'881, 'x'));

  EXPECT_EQ(outcome_text(read_file_text_checked(dir / "link.txt", false, 0)), "symlink not allowed");
  EXPECT_EQ(outcome_text(write_file_checked(dir / "link.txt", "new")), "symlink not allowed");
  EXPECT_EQ(outcome_text(delete_file_checked(dir / "link.txt")), "symlink not allowed");
  EXPECT_EQ(outcome_text(write_file_checked(dir / "dangling.txt", "new")), "symlink not allowed");
  EXPECT_FALSE(fs::exists(dir / "missing.txt"));
  EXPECT_EQ(outcome_text(read_file_text_checked(dir / "folder", false, 0)), "not a regular file");
  EXPECT_EQ(outcome_text(write_file_checked(dir / "folder", "x")), "not a regular file");
  EXPECT_EQ(outcome_text(delete_file_checked(dir / "folder")), "not a regular file");
  EXPECT_EQ(*read_file_text_checked(dir / "folder_link" / "inner.txt", false, 0), "inner");  // a link mid-path is followed
  EXPECT_EQ(outcome_text(write_file_checked(dir / "nowhere" / "a.txt", "x")), "file not found");
  EXPECT_EQ(outcome_text(write_file_checked("", "x")), "invalid path: empty path");
  EXPECT_EQ(outcome_text(delete_file_checked(dir / "gone.txt")), "file not found");
  EXPECT_EQ(outcome_text(open_file_for_write_checked(dir / "a.txt", SafeWriteMode::create_new)),
            "invalid path: file already exists (CreateNew)");
  EXPECT_EQ(outcome_text(open_file_for_write_checked(dir / "gone.txt", SafeWriteMode::existing_only)), "file not found");
  EXPECT_FALSE(fs::exists(dir / "gone.txt"));
  EXPECT_EQ(outcome_text(open_file_for_write_checked(dir / "new.txt", SafeWriteMode::create_new)), "ok");
  EXPECT_EQ(outcome_text(open_file_for_write_checked(dir / "a.txt", SafeWriteMode::existing_only)), "ok");
  EXPECT_EQ(test::read_file(dir / "a.txt"), "abc");  // existing-only neither creates nor truncates
  EXPECT_EQ(read_file_bytes_checked(dir / "cap.bin", true, 5'242'880)->size(), 5'242'880u);
  EXPECT_EQ(outcome_text(read_file_text_checked(dir / "over.bin", true, 5'242'880)), "file too large: 5242881 bytes (max 5242880)");
  EXPECT_EQ(outcome_text(read_file_text_checked(dir / "bad.txt", false, 0)),
            "not a text file (not valid UTF-8: invalid utf-8 sequence of 1 bytes from index 3)");

  EXPECT_EQ(*delete_file_checked(dir / "a.txt"), fs::canonical(dir.path()) / "a.txt");
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
}

// A path the caller has checked is taken as it is: a folder of it that has
// become a link since fails every operation, and nothing behind the link is
// read, written or removed; a plain path still follows the link.
TEST(SafeFileOperations, ACheckedPathIsNeverResolvedAgain) {
  test::TempDir dir;
  write_bytes(dir / "folder" / "a.txt", "checked");
  write_bytes(dir / "elsewhere" / "a.txt", "elsewhere");
  const CheckedPath checked{*normalize_safe_path(dir / "folder" / "a.txt")};
  fs::rename(dir / "folder", dir / "moved");
  fs::create_directory_symlink(dir / "elsewhere", dir / "folder");

  constexpr const char* kChanged = "path identity changed during open (possible TOCTOU)";
  EXPECT_EQ(outcome_text(read_file_text_checked(checked, false, 0)), kChanged);
  EXPECT_EQ(outcome_text(write_file_checked(checked, "new")), kChanged);
  EXPECT_EQ(outcome_text(open_file_for_write_checked(checked, SafeWriteMode::create_or_truncate)), kChanged);
  EXPECT_EQ(outcome_text(delete_file_checked(checked)), kChanged);
  EXPECT_THAT(entries_in(dir / "elsewhere"), ::testing::ElementsAre("a.txt"));
  EXPECT_EQ(test::read_file(dir / "elsewhere" / "a.txt"), "elsewhere");
  EXPECT_EQ(*read_file_text_checked(dir / "folder" / "a.txt", false, 0), "elsewhere");
}

TEST(SafeFileOperations, ReplacementBetweenOpenAndRecheckIsSeen) {
  test::TempDir dir;
  write_bytes(dir / "a.txt", "same");
  const auto swap_in_a_new_file = [&](const fs::path& path) {
    const fs::path other = path.parent_path() / "other";
    write_bytes(other, "SAME");  // same size, new inode
    fs::rename(other, path);
  };
  {
    ScopedSafeFileRecheckHook hook(swap_in_a_new_file);
    EXPECT_EQ(outcome_text(open_file_checked(dir / "a.txt", false, 0)), "path identity changed during open (possible TOCTOU)");
  }
  write_bytes(dir / "b.txt", "old");
  {
    ScopedSafeFileRecheckHook hook(swap_in_a_new_file);
    EXPECT_EQ(outcome_text(write_file_checked(dir / "b.txt", "new bytes")), "path identity changed during open (possible TOCTOU)");
  }
  EXPECT_EQ(test::read_file(dir / "b.txt"), "SAME");  // the other writer's file stays
  EXPECT_THAT(entries_in(dir.path()), ::testing::ElementsAre("a.txt", "b.txt"));
}

TEST(SafeFileOperations, AReplacementRefusesAFileChangedSinceItWasRead) {
  test::TempDir dir;
  write_bytes(dir / "c.txt", "read");
  auto read = read_file_text_for_replace(dir / "c.txt", 100);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->text, "read");
  write_bytes(dir / "c.txt.new", "USER");  // same size, new inode, before the write starts
  fs::rename(dir / "c.txt.new", dir / "c.txt");
  EXPECT_EQ(outcome_text(write_file_checked(dir / "c.txt", "edit", read->identity)),
            "path identity changed during open (possible TOCTOU)");
  EXPECT_EQ(test::read_file(dir / "c.txt"), "USER");
  fs::remove(dir / "c.txt");
  EXPECT_EQ(outcome_text(write_file_checked(dir / "c.txt", "edit", read->identity)),
            "path identity changed during open (possible TOCTOU)")
      << "a removed file is not created again";
  EXPECT_FALSE(fs::exists(dir / "c.txt"));
  write_bytes(dir / "d.txt", "unchanged");
  auto current = read_file_text_for_replace(dir / "d.txt", 100);
  ASSERT_TRUE(current);
  EXPECT_TRUE(write_file_checked(dir / "d.txt", "edited", current->identity));
  EXPECT_EQ(test::read_file(dir / "d.txt"), "edited");
  EXPECT_EQ(outcome_text(read_file_text_for_replace(dir / "d.txt", 5)), "file too large: 6 bytes (max 5)");
}

TEST(SafeFileOperations, WritesKeepTheModeAndReplaceTheFileWhole) {
  test::TempDir dir;
  write_bytes(dir / "notes.md", "old");
  ::chmod((dir / "notes.md").c_str(), 0640);
  fs::create_hard_link(dir / "notes.md", dir / "hard.md");
  EXPECT_EQ(*write_file_checked(dir / "notes.md", "new"), fs::canonical(dir.path()) / "notes.md");
  EXPECT_EQ(test::read_file(dir / "notes.md"), "new");
  EXPECT_EQ(test::read_file(dir / "hard.md"), "old");  // the hard link keeps the old file
  struct stat info {};
  ::stat((dir / "notes.md").c_str(), &info);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_TRUE(write_file_checked(dir / "fresh.md", "x"));
  ::stat((dir / "fresh.md").c_str(), &info);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// Each step of a write failing, and a writer killed mid-way: the old bytes
// or the new ones, never a part, and no sibling after the next write.
TEST(SafeFileOperations, CrashMatrix) {
  test::TempDir dir;
  write_bytes(dir / "doc.txt", "the old bytes");
  for (core::AtomicWriteStep step : {core::AtomicWriteStep::create_temp, core::AtomicWriteStep::write,
                                     core::AtomicWriteStep::sync, core::AtomicWriteStep::replace}) {
    core::ScopedAtomicWriteFault fault(step);
    EXPECT_THAT(outcome_text(write_file_checked(dir / "doc.txt", "the new bytes, longer")), ::testing::StartsWith("io error: "));
    EXPECT_EQ(test::read_file(dir / "doc.txt"), "the old bytes");
    EXPECT_THAT(entries_in(dir.path()), ::testing::ElementsAre("doc.txt"));
  }

  const std::string big(8 * 1024 * 1024, 'n');
  const pid_t child = ::fork();
  if (child == 0) {
    for (;;) (void)write_file_checked(dir / "doc.txt", big);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool staging_seen = false;
  while (!staging_seen && std::chrono::steady_clock::now() < deadline) {
    for (const auto& name : entries_in(dir.path())) staging_seen = staging_seen || name.ends_with(".tmp");
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(staging_seen);
  const std::string after_kill = test::read_file(dir / "doc.txt");
  EXPECT_TRUE(after_kill == "the old bytes" || after_kill == big);
  ASSERT_TRUE(write_file_checked(dir / "doc.txt", "final"));
  EXPECT_EQ(test::read_file(dir / "doc.txt"), "final");
  EXPECT_THAT(entries_in(dir.path()), ::testing::ElementsAre("doc.txt"));
}

TEST(SafeFileOperations, BlockingPoolForms) {
  test::TempDir dir;
  write_bytes(dir / "a.txt", "text");
  core::runtime::Runtime runtime{{.worker_threads = 0}};
  auto read = runtime.spawn(read_text_file_capped(dir / "a.txt"));
  auto verify = runtime.spawn(verify_file_checked_job(dir / "a.txt"));
  auto missing = runtime.spawn(delete_file_checked_job(dir / "none.txt"));
  runtime.run_until_idle();
  EXPECT_EQ(*std::move(read).join()->value(), "text");
  EXPECT_EQ(*std::move(verify).join()->value(), fs::canonical(dir.path()) / "a.txt");
  EXPECT_EQ(outcome_text(std::move(missing).join()->value()), "file not found");
}

}  // namespace
}  // namespace orvane::agent
