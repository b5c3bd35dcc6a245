/*
 * Exercises writing, permission hardening, first-run creation and overwrite guarding of
 * config.json, from the staged write up to the guard. Apart from the label test, each test gets
 * its own directory and a reset process-wide file state from the fixture. The mark and record
 * calls set that state, and it decides whether a later creation or guarded save is allowed, so the
 * order of those calls matters.
 */
#include <gtest/gtest.h>

#include "config/app_config_reader.h"
#include "config/config_writer.h"
#include "config/store/config_file_state.h"
#include "config/store/config_file_write.h"
#include "config/store/config_guard.h"
#include "core/atomic_file_faults.h"
#include "log/log.h"
#include "store_fixture.h"

namespace orvane::config {
namespace {

using test::ConfigStoreTest;

TEST_F(ConfigStoreTest, WriteReplacesTheFileOwnerOnlyWithoutLeftovers) {
  write_config("{}");
  AppConfig config = default_app_config();
  config.language = "en";
  ASSERT_TRUE(write_config_file(config).has_value());
  EXPECT_EQ(config_text(), serialize_app_config_pretty(config));
  // The serialised text goes to disk as it is; no final newline is appended.
  EXPECT_FALSE(config_text().ends_with("\n"));
  EXPECT_EQ(mode_of(config_path()), 0600u);
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(ConfigStoreTest, FailedWriteStepsKeepTheOldFileAndLeaveNoTemporaryFile) {
  const std::string old_text = R"({"language":"zh"})";
  const struct {
    core::AtomicWriteStep step;
    const char* message;
  } cases[] = {
      {core::AtomicWriteStep::create_temp, "Failed to create temporary config file: "},
      {core::AtomicWriteStep::write, "Failed to write temporary config file: "},
      {core::AtomicWriteStep::sync, "Failed to sync temporary config file: "},
      {core::AtomicWriteStep::replace, "Failed to replace config file atomically: "},
  };
  // Each round restores the old text and holds one fault, which is lifted at the end of the round,
  // so the rows don't affect each other.
  for (const auto& c : cases) {
    write_config(old_text);
    core::ScopedAtomicWriteFault fault(c.step);
    auto written = write_config_file(default_app_config());
    ASSERT_FALSE(written.has_value());
    EXPECT_TRUE(written.error().starts_with(c.message)) << written.error();
    EXPECT_EQ(config_text(), old_text);
    EXPECT_TRUE(temporary_files().empty());
  }
  // A bare file name has an empty parent path, so there is no directory to name for the temporary
  // file and the call is refused.
  EXPECT_EQ(replace_config_file("config.json", default_app_config()).error(), "Config path has no parent directory");
}

TEST_F(ConfigStoreTest, CommitWithoutReplacingNeverTouchesAnExistingFile) {
  write_config("keep me");
  auto staged = write_config_atomically(config_path(), default_app_config());
  ASSERT_TRUE(staged.has_value());
  // Finding a file already there is a successful outcome, not an error. The staged file is moved
  // into the commit and must be gone afterwards.
  EXPECT_EQ(commit_config_without_replacing(std::move(*staged)).value(), FirstRunOutcome::already_exists);
  EXPECT_EQ(config_text(), "keep me");
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(ConfigStoreTest, InspectionHardensTheFileAndItsBackupsAndSkipsOtherEntries) {
  EXPECT_TRUE(harden_config_permissions(dir().parent_path() / "nowhere").has_value());  // nothing there yet
  write_config("{}");
  ::chmod(config_path().c_str(), 0644);
  // A directory whose name fits the backup pattern must be passed over without making the
  // inspection fail.
  std::filesystem::create_directories(backups() / "folder.backup.json");
  std::ofstream(backups() / "notes.txt") << "x";
  std::ofstream(backups() / "config.v2.20250101_000000.backup.json") << "{}";
  ::chmod((backups() / "notes.txt").c_str(), 0644);
  ::chmod((backups() / "config.v2.20250101_000000.backup.json").c_str(), 0644);

  // Copies left by interrupted saves hold the keys; a look-alike is someone else's.
  std::ofstream(dir() / ".config.a1B2c3.tmp") << "{\"api_key\":\"sk\"}";
  // The part between ".config." and ".tmp" has seven characters here but six in "a1B2c3", so only
  // the other file matches a staged name and is deleted.
  std::ofstream(dir() / ".config.notours.tmp") << "x";

  ASSERT_TRUE(harden_config_permissions(dir()).has_value());
  EXPECT_EQ(mode_of(config_path()), 0600u);
  EXPECT_EQ(mode_of(backups() / "config.v2.20250101_000000.backup.json"), 0600u);
  EXPECT_EQ(mode_of(backups() / "notes.txt"), 0644u);
  EXPECT_EQ(temporary_files(), std::vector<std::string>{".config.notours.tmp"});
}

TEST_F(ConfigStoreTest, FirstRunCreationOnlyWhileMissingAndNeverLoaded) {
  // The file is absent, yet creation is refused because the state has not been recorded as
  // missing: the recorded state counts, not just the disk.
  EXPECT_EQ(create_default_config_file(default_app_config()).error(),
            "Refusing first-run config creation unless the config is missing and has never loaded");
  EXPECT_FALSE(std::filesystem::exists(config_path()));

  // Recording the absence opens the way for creation, which then moves the state to loaded by
  // itself.
  mark_config_missing("startup.load", "create_default");
  log::Capture capture;
  EXPECT_EQ(create_default_config_file(default_app_config()).value(), FirstRunOutcome::created);
  EXPECT_EQ(config_text(), serialize_app_config_pretty(default_app_config()));
  EXPECT_EQ(config_file_state().kind, ConfigFileState::Kind::loaded);
  ASSERT_FALSE(capture.messages().empty());
  EXPECT_TRUE(capture.messages().back().starts_with(
      "[ConfigAudit] source=startup.default_create outcome=success changes=created version=3 asr=local"));

  std::filesystem::remove(config_path());
  // Missing again, but the earlier load is still remembered, so defaults are not written a second
  // time.
  mark_config_missing("get_config", "missing_after_ready");
  EXPECT_TRUE(config_ever_loaded());
  EXPECT_FALSE(create_default_config_file(default_app_config()).has_value());
  EXPECT_FALSE(std::filesystem::exists(config_path()));
}

TEST_F(ConfigStoreTest, TheGuardWritesOnlyALoadedFile) {
  // Broken JSON and the 0640 mode differ from anything a save would leave, so even a rewrite with
  // default settings would show.
  const std::string original = "{";
  write_config(original);
  ::chmod(config_path().c_str(), 0640);
  const AppConfig config = default_app_config();
  const struct {
    void (*enter)();
    const char* message;
    const char* reason;
  } refusals[] = {
      {[] {}, "配置尚未加载完成，已阻止保存", "not_ready"},
      {[] { mark_config_missing("get_config", "create_default"); }, "配置文件不存在，已阻止业务配置覆盖", "missing"},
      {[] { record_config_parse_failure("get_config", "invalid_json"); },
       "配置文件异常，已阻止覆盖现有配置: invalid_json", "invalid_json"},
      {[] { record_config_parse_failure("startup.load", "read_failed"); },
       "配置文件异常，已阻止覆盖现有配置: read_failed", "read_failed"},
  };
  for (const auto& refusal : refusals) {
    refusal.enter();
    log::Capture capture;
    EXPECT_EQ(guard_config_overwrite("frontend.save_config", nullptr, config).error(), refusal.message);
    EXPECT_EQ(capture.messages().back(),
              std::string("[ConfigFile] source=frontend.save_config file=config.json action=write_blocked reason=") +
                  refusal.reason);
    EXPECT_EQ(config_text(), original);
    EXPECT_EQ(mode_of(config_path()), 0640u);
  }

  mark_config_loaded();
  {
    // With the state loaded the guard lets the save through, so this error comes from the write
    // step and is returned without a log line.
    core::ScopedAtomicWriteFault full_disk(core::AtomicWriteStep::write);
    log::Capture capture;
    EXPECT_TRUE(guard_config_overwrite("x", &config, config).error().starts_with("Failed to write temporary config file: "));
    EXPECT_TRUE(capture.messages().empty());
  }
  // The failed write left the state loaded, so the same call now succeeds. The text on disk is
  // still "{", which shows that the guard goes by the state and does not parse the file again.
  EXPECT_TRUE(guard_config_overwrite("x", &config, config).has_value());
  EXPECT_EQ(config_text(), serialize_app_config_pretty(config));
}

TEST(ConfigFileLabels, SanitisedPerCharacter) {
  // Outer spaces are trimmed, then each other unsuitable character becomes one underscore, counted
  // by character and not by byte: " / 保存" gives five. A blank label becomes "unknown" and long
  // ones are cut to 96. Replacing "=" and newlines keeps a label from adding fields or lines to
  // the log.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"frontend save / 保存", "frontend_save_____"},
      {"   ", "unknown"},
      {std::string(200, 'a'), std::string(96, 'a')},
      {" 设置 page/1 ", "___page_1"},
      {"a=b\nc", "a_b_c"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_log_label(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace orvane::config
