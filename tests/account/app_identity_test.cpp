/*
 * Checks that a user identity is created once in app_state.json, read back without another write,
 * and counted as new only on its local creation day. The fixture supplies a temporary config
 * folder, a fixed time zone and a hand-driven clock half an hour before local midnight, so date
 * results do not depend on the machine. The last test leaves the clock aside and forks processes
 * that race to create the file.
 */
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>

#include "account/telemetry/app_identity.h"
#include "core/clock.h"
#include "core/config_dir.h"
#include "re2/re2.h"
#include "support/scoped_time_zone.h"
#include "support/temp_dir.h"

namespace orvane::account {
namespace {

using namespace std::chrono_literals;

std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class AppIdentity : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return core::app_config_dir().value() / "app_state.json"; }
  // The folder is created first because an output stream does not create missing directories.
  void write(std::string_view text) {
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }

  // Order matters: the folder must exist before the override points the config directory at it,
  // and destruction undoes them in reverse.
  test::TempDir base;
  core::ScopedConfigBaseOverride config_base{base.path()};
  test::ScopedTimeZone zone{"Asia/Shanghai"};
  // 2026-12-16 23:30 in Shanghai (15:30 UTC).
  core::ManualClock clock{std::chrono::sys_days{std::chrono::December / 16 / 2026} + 15h + 30min};
};

TEST_F(AppIdentity, TheFirstLookupCreatesTheFileAndLaterOnesNeverWrite) {
  const auto id = load_or_create_app_identity(clock);
  ASSERT_TRUE(id);
  // The shape of a version 4 UUID: the third group starts with 4, the fourth with 8, 9, a or b.
  EXPECT_TRUE(RE2::FullMatch(*id, "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")) << *id;
  // Comparing the exact text pins the indent, the field order and the absence of a final newline.
  EXPECT_EQ(read_text(file()), "{\n  \"user_id\": \"" + *id + "\",\n  \"created_date\": \"2026-12-16\"\n}");

  struct stat before {};
  ASSERT_EQ(::stat(file().c_str(), &before), 0);
  EXPECT_EQ(load_or_create_app_identity(clock), id);
  struct stat after {};
  ASSERT_EQ(::stat(file().c_str(), &after), 0);
  // The same inode shows that no new file was renamed into place; the modification time guards
  // against a rewrite of the existing one.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file().parent_path()), {}), 1);  // no temporary left
}

TEST_F(AppIdentity, NewOnTheLocalCreationDayOnly) {
  ASSERT_TRUE(load_or_create_app_identity(clock));
  EXPECT_TRUE(is_new_user(clock));
  clock.advance(30min);  // midnight in Shanghai, still the 16th in UTC
  EXPECT_FALSE(is_new_user(clock));
}

TEST_F(AppIdentity, WhatTheFileHoldsIsReadAndNeverReplaced) {
  struct Case {
    const char* text;
    std::optional<std::string> id;
    bool is_new;
  };
  // The array row is the same record in positional form, and its date matches the clock, so it
  // counts as new. Without a date the user is not new. A missing or repeated user_id, or broken
  // JSON, gives no id, and even then the file must stay byte for byte as it was.
  const Case cases[] = {
      {R"({"user_id":"abc"})", "abc", false},
      {R"({"user_id":"abc","created_date":null,"extra":{"kept":true}})", "abc", false},
      {R"(["abc","2026-12-16"])", "abc", true},
      {R"({"created_date":"2026-12-16"})", std::nullopt, false},
      {R"({"user_id":"a","user_id":"b"})", std::nullopt, false},
      {R"({ damaged)", std::nullopt, false},
  };
  for (const auto& row : cases) {
    write(row.text);
    EXPECT_EQ(load_or_create_app_identity(clock), row.id) << row.text;
    EXPECT_EQ(is_new_user(clock), row.is_new) << row.text;
    EXPECT_EQ(read_text(file()), row.text);
  }
}

TEST_F(AppIdentity, EightProcessesRacingCreateOneIdentity) {
  int results[2];
  ASSERT_EQ(::pipe(results), 0);
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < 8; ++i) {
    // The children inherit the fixture's config override through the fork, so all of them aim at
    // the same file.
    const pid_t pid = ::fork();
    if (pid == 0) {
      char go;
      ::close(start[1]);
      (void)!::read(start[0], &go, 1);  // all start together when the pipe closes
      // One line per child in a single short write, which a pipe keeps whole, so lines cannot mix.
      // The child then leaves through _exit, without running the destructors or exit handlers it
      // shares with the parent.
      const std::string line = load_or_create_app_identity().value_or("none") + "\n";
      (void)!::write(results[1], line.data(), line.size());
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  ::close(results[1]);
  // Waiting before reading works because the output is small: eight lines of 37 bytes, 296 in all,
  // fit in the pipe, so no child blocks on its write.
  for (const pid_t pid : children) ::waitpid(pid, nullptr, 0);
  std::string out;
  char buffer[512];
  // The read ends with 0 only when no write end is open, which is why the parent closed its own
  // copy above.
  for (ssize_t n; (n = ::read(results[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(results[0]);

  std::set<std::string> ids;
  std::size_t lines = 0;
  for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1, ++lines) {
    ids.insert(out.substr(at, end - at));
  }
  EXPECT_EQ(lines, 8u);
  ASSERT_EQ(ids.size(), 1u) << out;
  // Eight answers of "none" would also leave a single entry in the set; comparing it with a fresh
  // lookup rules that out.
  EXPECT_EQ(load_or_create_app_identity(), *ids.begin());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file().parent_path()), {}), 1);
}

}  // namespace
}  // namespace orvane::account
