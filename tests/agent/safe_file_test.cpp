// The checked open on a temporary folder: what it refuses and the texts the
// model and the user are shown for each refusal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "agent/files/safe_file.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string refusal(const fs::path& path, bool enforce_limit = false, std::uint64_t max_bytes = 0) {
  auto opened = open_file_checked(path, enforce_limit, max_bytes);
  return opened ? "opened" : fmt_safe_file_error(opened.error());
}

TEST(SafeFile, RefusesWhatIsNotAPlainFileAtThePath) {
  test::TempDir dir;
  put(dir / "real" / "a.txt", "abc");
  fs::create_symlink(dir / "real" / "a.txt", dir / "link.txt");
  fs::create_symlink(dir / "real", dir / "folder_link");
  fs::create_symlink(dir / "gone.txt", dir / "dangling.txt");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

  const struct {
    fs::path path;
    std::string expected;
  } cases[] = {
      {dir / "real" / "a.txt", "opened"},
      {dir / "folder_link" / "a.txt", "opened"},  // a link among the folders is followed
      {dir / "link.txt", "symlink not allowed"},
      {dir / "dangling.txt", "symlink not allowed"},
      {dir / "real", "not a regular file"},
      {dir / "pipe", "not a regular file"},  // and answered at once, not waited on
      {dir / "missing.txt", "file not found"},
      {dir / "no_folder" / "a.txt", "file not found"},
      {"", "invalid path: empty path"},
      {"/", "invalid path: no parent directory"},
      {dir / "real" / "..", "invalid path: no file name"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.path), c.expected) << c.path;
}

TEST(SafeFile, OpensWithTheCanonicalPathTheIdentityAndTheSizeLimit) {
  test::TempDir dir;
  put(dir / "real" / "a.txt", "abcd");
  fs::create_symlink(dir / "real", dir / "folder_link");
  auto opened = open_file_checked(dir / "folder_link" / "a.txt", true, 4);
  ASSERT_TRUE(opened) << fmt_safe_file_error(opened.error());
  EXPECT_EQ(opened->final_path(), fs::canonical(dir.path()) / "real" / "a.txt");
  struct stat info {};
  ASSERT_EQ(::stat((dir / "real" / "a.txt").c_str(), &info), 0);
  EXPECT_EQ(opened->metadata().size, 4u);
  EXPECT_EQ(opened->metadata().inode, info.st_ino);
  EXPECT_EQ(opened->metadata().modified_time_ns, info.st_mtim.tv_sec * 1'000'000'000 + info.st_mtim.tv_nsec);
  EXPECT_EQ(read_opened_file(*opened).value(), "abcd");

  EXPECT_EQ(refusal(dir / "real" / "a.txt", true, 3), "file too large: 4 bytes (max 3)");
  EXPECT_EQ(refusal(dir / "real" / "a.txt", false, 3), "opened");

  // A bare name is looked for in the current folder.
  const fs::path before = fs::current_path();
  fs::current_path(dir / "real");
  auto relative = open_file_checked("a.txt", false, 0);
  fs::current_path(before);
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->final_path(), fs::canonical(dir.path()) / "real" / "a.txt");
}

TEST(SafeFile, IoErrorsCarryTheSystemsText) {
  EXPECT_EQ(fmt_safe_file_error(SafeFileError::from_system(std::make_error_code(std::errc::permission_denied))),
            "io error: Permission denied (os error 13)");
  EXPECT_EQ(fmt_safe_file_error(SafeFileError::from_system(std::make_error_code(std::errc::no_such_file_or_directory))),
            "file not found");
}

}  // namespace
}  // namespace orvane::agent
