/*
 * Drives a DailyFile with a manual clock and reads back the files it leaves, one for each UTC day
 * on which it wrote. The fixture starts one second before midnight, so a small step forward
 * crosses into the next day. The file follows the clock after opening, and it's the next write
 * that makes it change files. The tests also cover appending, failed changes of file and the size
 * cap.
 */
#include "log/daily_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::log {
namespace {

using test::read_file;

namespace fs = std::filesystem;
using namespace std::chrono;

class DailyFileTest : public ::testing::Test {
 protected:
  test::TempDir temp;
  // Made from temp, so it has to be declared after it.
  fs::path folder = temp / "logs";
  core::ManualClock clock{sys_days(year(2026) / December / 16) + hours(23) + minutes(59) + seconds(59)};
};

TEST_F(DailyFileTest, CreatesTheFolderAndTodaysFile) {
  auto file = DailyFile::open(folder, "orvane", "log", clock);
  ASSERT_TRUE(file) << file.error();
  (*file)->write_line("one\n");
  EXPECT_EQ((*file)->current_path(), folder / "orvane.2026-12-16.log");
  EXPECT_EQ(read_file(folder / "orvane.2026-12-16.log"), "one\n");
}

TEST_F(DailyFileTest, ASecondOpenOnTheSameDayAppends) {
  {
    // The scope ends the first writer before the second one opens the same file.
    auto first = DailyFile::open(folder, "orvane", "log", clock);
    ASSERT_TRUE(first);
    (*first)->write_line("first run\n");
  }
  clock.advance(milliseconds(500));
  auto second = DailyFile::open(folder, "orvane", "log", clock);
  ASSERT_TRUE(second);
  (*second)->write_line("second run\n");
  EXPECT_EQ(read_file(folder / "orvane.2026-12-16.log"), "first run\nsecond run\n");
}

TEST_F(DailyFileTest, MovesToTheNewFileAtTheUtcDayBoundary) {
  auto file = DailyFile::open(folder, "orvane", "log", clock);
  ASSERT_TRUE(file);
  (*file)->write_line("before\n");
  // Reaches 23:59:59.999, the last millisecond that still belongs to the old file.
  clock.advance(milliseconds(999));
  (*file)->write_line("last moment\n");
  clock.advance(milliseconds(1));  // exactly midnight UTC
  (*file)->write_line("after\n");
  // From midnight on the 17th this leads to 01:00 on the 19th, so the file is named by the current
  // day and not by counting on from the last one.
  clock.advance(hours(49));
  (*file)->write_line("two days on\n");

  EXPECT_EQ(read_file(folder / "orvane.2026-12-16.log"), "before\nlast moment\n");
  EXPECT_EQ(read_file(folder / "orvane.2026-12-17.log"), "after\n");
  EXPECT_EQ(read_file(folder / "orvane.2026-12-19.log"), "two days on\n");
}

TEST_F(DailyFileTest, RecreatesARemovedFolderOnRotation) {
  auto file = DailyFile::open(folder, "orvane", "log", clock);
  ASSERT_TRUE(file);
  (*file)->write_line("old\n");
  // The old file is open while its folder goes; the next change of day has to make the folder
  // again.
  fs::remove_all(folder);
  clock.advance(seconds(1));
  (*file)->write_line("new\n");
  EXPECT_EQ(read_file(folder / "orvane.2026-12-17.log"), "new\n");
}

TEST_F(DailyFileTest, AFailedRotationKeepsWritingTheOldFileUntilTheNextBoundary) {
  auto file = DailyFile::open(folder, "orvane", "log", clock);
  ASSERT_TRUE(file);
  // A folder in the new file's place makes opening it fail.
  fs::create_directory(folder / "orvane.2026-12-17.log");
  // Midnight on the 17th, where the blocked name is tried and the failure is reported on stderr.
  clock.advance(seconds(1));
  testing::internal::CaptureStderr();
  (*file)->write_line("kept in the old file\n");
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors, "Couldn't create writer for logs: Is a directory (os error 21)\n");

  clock.advance(hours(1));  // same day: no new attempt
  testing::internal::CaptureStderr();
  (*file)->write_line("still old\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  clock.advance(hours(23));  // the next boundary tries again
  (*file)->write_line("next day\n");
  EXPECT_EQ(read_file(folder / "orvane.2026-12-16.log"), "kept in the old file\nstill old\n");
  EXPECT_EQ(read_file(folder / "orvane.2026-12-18.log"), "next day\n");
}

TEST_F(DailyFileTest, ADaysFileStopsAtItsSizeCapCountingEarlierStartsAndTheNextDayStartsAfresh) {
  constexpr std::string_view kNote =
      "[Logging] Today's log file reached its size limit; further lines are dropped until the next UTC day\n";
  {
    auto earlier = DailyFile::open(folder, "orvane", "log", clock, 20);
    ASSERT_TRUE(earlier);
    (*earlier)->write_line("0123456789\n");  // 11 bytes
  }
  // The cap is 20 bytes and 11 are already in the file, so the next 9 fill it exactly. "x" then no
  // longer fits and the note is written in its place, beyond the cap; "y" is dropped without a
  // second note.
  auto file = DailyFile::open(folder, "orvane", "log", clock, 20);
  ASSERT_TRUE(file);
  (*file)->write_line("abcdefgh\n");  // 20 bytes: at the cap, still written
  (*file)->write_line("x\n");
  (*file)->write_line("y\n");
  EXPECT_EQ(read_file(folder / "orvane.2026-12-16.log"), "0123456789\nabcdefgh\n" + std::string(kNote));

  clock.advance(seconds(1));
  (*file)->write_line("new day\n");
  EXPECT_EQ(read_file(folder / "orvane.2026-12-17.log"), "new day\n");
}

TEST_F(DailyFileTest, OpeningFailsWhenTheFolderCannotBeMade) {
  // The temporary stream closes at the end of the statement and leaves a regular file where the
  // path needs a folder.
  std::ofstream(temp / "blocker") << "a file";
  auto file = DailyFile::open(temp / "blocker" / "logs", "orvane", "log", clock);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace orvane::log
