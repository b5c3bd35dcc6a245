/*
 * Checks the configuration step of start-up: when a loaded configuration must be written back, how
 * its version is labelled, and what a full load leaves on disk. The write-back decision is tested
 * on configurations built in memory, two of them and a flag per call. The last test runs the whole
 * load on a temporary folder and then compares the shared state, the rewritten file and the
 * knowledge note. The folder redirect must be in place before the configuration path is asked for.
 */
#include <gtest/gtest.h>

#include "app/startup/startup_config.h"

#include <fstream>

#include "core/config_dir.h"
#include "state/app_state.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::app::startup {
namespace {

using config::AppConfig;

TEST(StartupConfig, WriteBackOnlyWhenTheLoadChangedSomething) {
  AppConfig current;
  current.config_version = 3;
  EXPECT_FALSE(startup_write_back_needed(current, current, false));
  // The flag alone forces a write, even for two equal configurations.
  EXPECT_TRUE(startup_write_back_needed(current, current, true));

  AppConfig version_two = current;
  version_two.config_version = 2;
  EXPECT_TRUE(startup_write_back_needed(version_two, current, false));
  AppConfig unversioned = current;
  // Version 0 stands for a file without a version field and needs a write although both sides are
  // equal.
  unversioned.config_version = 0;
  EXPECT_TRUE(startup_write_back_needed(unversioned, unversioned, false));

  AppConfig mouse = current;
  mouse.enable_mouse_trigger = true;
  EXPECT_TRUE(startup_write_back_needed(current, mouse, false));

  // A coding-plan key without a plan: padded key counts, blank key does not.
  AppConfig ark = current;
  // Each nested optional must be filled before the next one inside it can be reached.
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

// A customised prompt on disk ends up in a knowledge note, and the file
// written back no longer carries it.
TEST(StartupConfig, CustomPromptMovesIntoAKnowledgeNoteAtLoad) {
  test::TempDir home;
  core::ScopedConfigBaseOverride base(home.path());
  const auto dir = core::app_config_dir();
  ASSERT_TRUE(dir);
  // The version is already 3, so the write-back cannot come from an old version number.
  std::ofstream(*dir / "config.json")
      << R"({"config_version": 3, "ai": {"correction": {"use_custom_prompt": true, "system_prompt": "只改错别字"}}})";

  auto state = state::new_app_state();
  load_startup_config(*state);

  state->config->with([](const AppConfig& config) {
    ASSERT_TRUE(config.ai && config.ai->correction);
    EXPECT_FALSE(config.ai->correction->system_prompt);
    EXPECT_EQ(config.ai->correction->use_custom_prompt, false);
  });
  // The prompt must be gone from the file too, not just from the state in memory.
  EXPECT_EQ(test::read_file(*dir / "config.json").find("只改错别字"), std::string::npos);
  const auto note = *dir / "memory" / "knowledge" / "表达优化自定义提示词备份.md";
  EXPECT_NE(test::read_file(note).find("只改错别字"), std::string::npos);
}

}  // namespace
}  // namespace orvane::app::startup
