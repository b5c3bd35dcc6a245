#include "core/config_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/temp_dir.h"

namespace orvane::core {
namespace {

namespace fs = std::filesystem;

fs::perms permissions_of(const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; }

TEST(AppConfigDir, CreatesTheMissingDirectoryWithParentsOwnerOnly) {
  test::TempDir temp;
  const fs::path base = temp / "missing" / "parent";
  auto dir = app_config_dir_in(base);
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_EQ(*dir, base / "Orvane");
  EXPECT_TRUE(fs::is_directory(*dir));
  EXPECT_EQ(permissions_of(*dir), fs::perms::owner_all);

  auto again = app_config_dir_in(base);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *dir);
}

TEST(AppConfigDir, AFileInThePlaceOfTheDirectoryFails) {
  test::TempDir temp;
  std::ofstream(temp / "Orvane") << "not a folder";
  auto dir = app_config_dir_in(temp.path());
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error(),
            "Failed to create config directory: Failed to create private directory: File exists (os error 17)");
}

TEST(AppConfigDir, FollowsXdgConfigHomeAndTheProcessOverride) {
  test::TempDir temp;
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string saved_value = saved != nullptr ? saved : "";
  setenv("XDG_CONFIG_HOME", (temp / "xdg").c_str(), 1);
  auto from_env = app_config_dir();
  {
    ScopedConfigBaseOverride override(temp / "override");
    auto overridden = app_config_dir();
    ASSERT_TRUE(overridden) << overridden.error();
    EXPECT_EQ(*overridden, temp / "override" / "Orvane");
  }
  auto after = app_config_dir();
  if (saved != nullptr)
    setenv("XDG_CONFIG_HOME", saved_value.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");

  ASSERT_TRUE(from_env) << from_env.error();
  EXPECT_EQ(*from_env, temp / "xdg" / "Orvane");
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(*after, *from_env);
}

}  // namespace
}  // namespace orvane::core
