#include <gtest/gtest.h>

#include "app/startup/startup_config.h"

namespace orvane::app::startup {
namespace {

using config::AppConfig;

TEST(StartupConfig, WriteBackOnlyWhenTheLoadChangedSomething) {
  AppConfig current;
  current.config_version = 3;
  EXPECT_FALSE(startup_write_back_needed(current, current, false));
  EXPECT_TRUE(startup_write_back_needed(current, current, true));

  AppConfig version_two = current;
  version_two.config_version = 2;
  EXPECT_TRUE(startup_write_back_needed(version_two, current, false));
  AppConfig unversioned = current;
  unversioned.config_version = 0;
  EXPECT_TRUE(startup_write_back_needed(unversioned, unversioned, false));

  AppConfig mouse = current;
  mouse.enable_mouse_trigger = true;
  EXPECT_TRUE(startup_write_back_needed(current, mouse, false));

  // A coding-plan key without a plan: padded key counts, blank key does not.
  AppConfig ark = current;
  ark.ai.emplace();
  ark.ai->providers.emplace();
  ark.ai->providers->ark_coding.emplace();
  ark.ai->providers->ark_coding->api_key = "  sk-ark  ";
  EXPECT_TRUE(startup_write_back_needed(ark, ark, false));
  ark.ai->providers->ark_coding->api_key = " \t ";
  EXPECT_FALSE(startup_write_back_needed(ark, ark, false));
}

TEST(StartupConfig, VersionLabels) {
  EXPECT_EQ(config_version_label(3), "v3");
  EXPECT_EQ(config_version_label(0), "v1 (no version field)");
}

}  // namespace
}  // namespace orvane::app::startup
