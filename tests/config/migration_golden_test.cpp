#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "config/app_config_reader.h"
#include "config/config_writer.h"
#include "config/migration/migrate_config.h"
#include "config/store/config_backups.h"
#include "config/store/config_file_write.h"
#include "store_fixture.h"

namespace orvane::config {
namespace {

using test::ConfigStoreTest;

// Set ORVANE_UPDATE_GOLDEN=1 to rewrite the expected files after a reviewed change.
void expect_golden(const std::string& name, const std::string& actual) {
  const auto path = orvane::test::fixture_path("config/migration/" + name);
  if (std::getenv("ORVANE_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
  EXPECT_EQ(actual, orvane::test::read_file(path)) << name;
}

// The start-up path: read, migrate, back up an older version first, write.
class MigrationGoldenTest : public ConfigStoreTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MigrationGoldenTest, MigratesToTheGoldenFileAndIsStable) {
  const std::string name = GetParam();
  const std::string original = orvane::test::read_fixture("config/migration/" + name + ".json");
  write_config(original);

  const AppConfig read = parse_app_config(config_text()).value();
  const std::uint32_t version = read.config_version == 0 ? 1 : read.config_version;
  const AppConfig migrated = migrate_config(read);
  if (version < kCurrentConfigVersion) {
    auto backup = backup_config(original, version);
    ASSERT_TRUE(backup.has_value()) << backup.error();
    EXPECT_EQ(orvane::test::read_file(*backup), original);
  }
  ASSERT_TRUE(replace_config_file(config_path(), migrated).has_value());

  expect_golden(name + ".migrated.json", config_text());
  EXPECT_EQ(migrate_config(migrated), migrated);
  const AppConfig reread = migrate_config(parse_app_config(config_text()).value());
  EXPECT_EQ(serialize_app_config_pretty(reread), config_text());
}

INSTANTIATE_TEST_SUITE_P(Versions, MigrationGoldenTest, ::testing::Values("v1_flat_keys", "v2_nested_ai", "v3_current"));

}  // namespace
}  // namespace orvane::config
