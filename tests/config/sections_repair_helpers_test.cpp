#include <gtest/gtest.h>

#include <filesystem>

#include "config/repair_helpers.h"

namespace orvane::config {
namespace {

TEST(ConfigBackupName, AcceptsOnlyTheBackupPattern) {
  struct Case {
    const char* name;
    bool accepted;
  };
  const Case cases[] = {
      {"config.v2.20250301_093015.backup.json", true},
      {"config.vanything.backup.json", true},
      {"/some/dir/.backups/config.v1.x.backup.json", true},  // only the file name counts
      {"config.v.backup.json", true},
      {"config.json", false},
      {"config.v2.20250301_093015.backup.JSON", false},
      {"Config.v2.20250301_093015.backup.json", false},
      {"config.v", false},
      {"config.json.tmp", false},
      {".config.json.tmp-1234", false},
      {"short", false},
      {"config.v2.backup.json/", false},  // a trailing separator leaves no file name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_config_backup_name(std::filesystem::path(c.name)), c.accepted) << c.name;
  }
}

TEST(ConfigBackupName, IllFormedBytesDoNotHideThePattern) {
  EXPECT_TRUE(is_config_backup_name(std::filesystem::path("config.v2.\xff\xfe.backup.json")));
  EXPECT_FALSE(is_config_backup_name(std::filesystem::path("\xff" "config.v2.backup.json")));
}

TEST(ConfigRepairReply, IsTheOutcomeNameAsJsonString) {
  EXPECT_EQ(config_repair_reply(ConfigRepairOutcome::already_valid), "\"already_valid\"");
  EXPECT_EQ(config_repair_reply(ConfigRepairOutcome::already_valid).size(), 15u);
  EXPECT_EQ(config_repair_reply(ConfigRepairOutcome::restored_backup), "\"restored_backup\"");
  EXPECT_EQ(config_repair_reply(ConfigRepairOutcome::reset_default), "\"reset_default\"");
}

}  // namespace
}  // namespace orvane::config
