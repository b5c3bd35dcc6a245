#include <gtest/gtest.h>

#include <chrono>

#include "config/app_config_reader.h"
#include "config/config_writer.h"
#include "config/store/config_backups.h"
#include "core/clock.h"
#include "log/log.h"
#include "store_fixture.h"
#include "support/scoped_time_zone.h"

namespace orvane::config {
namespace {

using test::ConfigStoreTest;
namespace fs = std::filesystem;
using std::chrono::hours;

class ConfigBackupsTest : public ConfigStoreTest {
 protected:
  // A migration backup last modified `age` ago.
  fs::path add_backup(const std::string& name, const std::string& text, hours age) {
    fs::create_directories(backups());
    const fs::path path = backups() / name;
    std::ofstream(path, std::ios::binary) << text;
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    return path;
  }
  std::vector<std::string> backup_names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(backups())) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
  }
  core::ManualClock clock_{std::chrono::sys_days{std::chrono::year{2026} / 3 / 4} + hours{5}};
  orvane::test::ScopedTimeZone utc_{"UTC"};
};

TEST_F(ConfigBackupsTest, BackupKeepsTheBytesAndPrunesToTheTenNewest) {
  for (int i = 0; i < 12; ++i) add_backup("config.v1.2025010" + std::to_string(i % 10) + "_00000" + std::to_string(i / 10) + ".backup.json", "{}", hours{10 + i});
  add_backup("config.v1.old.json", "{}", hours{1000});

  auto path = backup_config("{ \"x\": 1 }\n", 2, clock_);
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_EQ(path->filename(), "config.v2.20260304_050000.backup.json");
  EXPECT_EQ(orvane::test::read_file(*path), "{ \"x\": 1 }\n");
  EXPECT_EQ(mode_of(*path), 0600u);
  EXPECT_EQ(mode_of(backups()), 0700u);

  const auto names = backup_names();
  EXPECT_EQ(names.size(), 11u);  // ten backups and the file that is not one
  EXPECT_NE(std::ranges::find(names, "config.v2.20260304_050000.backup.json"), names.end());
  EXPECT_NE(std::ranges::find(names, "config.v1.old.json"), names.end());
  // The three oldest (ages 19, 20, 21 hours) are gone.
  EXPECT_EQ(std::ranges::find(names, "config.v1.20250109_000000.backup.json"), names.end());
  EXPECT_EQ(std::ranges::find(names, "config.v1.20250101_000001.backup.json"), names.end());
}

TEST_F(ConfigBackupsTest, RepairRestoresTheNewestValidBackupAndDropsTheSignIn) {
  write_config("{ damaged");
  AppConfig older = default_app_config();
  older.language = "fr";
  older.auth = AuthState{UserProfile{"u1", "Ann", std::nullopt}};
  AppConfig oldest = default_app_config();
  oldest.language = "de";
  add_backup("config.v2.20250101_000000.backup.json", serialize_app_config_pretty(oldest), hours{30});
  add_backup("config.v2.20250102_000000.backup.json", serialize_app_config_pretty(older), hours{20});
  add_backup("config.v2.20250103_000000.backup.json", "{\"language\": ", hours{10});

  log::Capture capture;
  EXPECT_EQ(repair_config_file(clock_).value(), ConfigRepairOutcome::restored_backup);
  const AppConfig repaired = parse_app_config(config_text()).value();
  EXPECT_EQ(repaired.language, "fr");
  EXPECT_EQ(repaired.auth, std::nullopt);
  EXPECT_NE(config_text().find("\"auth\": null"), std::string::npos);
  EXPECT_EQ(orvane::test::read_file(backups() / "config.corrupt.20260304_050000_000000000.json"), "{ damaged");
  const auto messages = capture.messages();
  EXPECT_NE(std::ranges::find_if(messages, [](const std::string& m) {
              return m.starts_with("[Config] Ignoring an invalid migration backup: ");
            }), messages.end());
  EXPECT_NE(std::ranges::find_if(messages, [](const std::string& m) {
              return m.starts_with("[ConfigAudit] source=user.repair_config_backup outcome=success changes=created");
            }), messages.end());
}

TEST_F(ConfigBackupsTest, RepairWithoutBackupsWritesTheDefaults) {
  write_config("[");
  EXPECT_EQ(repair_config_file(clock_).value(), ConfigRepairOutcome::reset_default);
  EXPECT_EQ(config_text(), serialize_app_config_pretty(default_app_config()));
  EXPECT_EQ(backup_names(), std::vector<std::string>{"config.corrupt.20260304_050000_000000000.json"});
}

TEST_F(ConfigBackupsTest, RepairLeavesAValidOrMissingFileAlone) {
  EXPECT_TRUE(repair_config_file(clock_).error().starts_with("Failed to read damaged config file: "));
  EXPECT_FALSE(fs::exists(config_path()));
  write_config("{}");
  EXPECT_EQ(repair_config_file(clock_).value(), ConfigRepairOutcome::already_valid);
  EXPECT_EQ(config_text(), "{}");
  EXPECT_FALSE(fs::exists(backups()));
}

}  // namespace
}  // namespace orvane::config
