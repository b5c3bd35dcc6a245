/*
 * Builds the application state against a temporary configuration folder and checks what it holds
 * at the start. The fixture points the configuration base at that folder, so a dictionary.json
 * written before `new_app_state()` is the one the state reads. Log messages are captured to tell a
 * missing dictionary from a broken one. The last test covers the process-wide registration.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/config_dir.h"
#include "log/log.h"
#include "state/app_state.h"
#include "support/temp_dir.h"

namespace orvane::state {
namespace {

class AppStateTest : public ::testing::Test {
 protected:
  void write_dictionary(const std::string& text) {
    std::filesystem::create_directories(temp_ / "Orvane");
    std::ofstream(temp_ / "Orvane" / "dictionary.json") << text;
  }
  test::TempDir temp_;
  // Declared after `temp_`, from whose path it is initialised; members are built in this order and
  // destroyed in reverse.
  core::ScopedConfigBaseOverride base_{temp_.path()};
};

TEST_F(AppStateTest, StartsWithDefaults) {
  log::Capture capture;
  auto state = new_app_state();
  EXPECT_EQ(current_app_config(*state), config::default_app_config());
  EXPECT_TRUE(state->dictionary->get().empty());
  EXPECT_FALSE(state->auth_token->has_value());
  EXPECT_TRUE(capture.messages().empty());  // a missing dictionary is not worth a warning
}

TEST_F(AppStateTest, ReadsTheDictionaryAndSurvivesABrokenOne) {
  write_dictionary(R"([{"id":"1","term":"Orvane"},{"id":"2","term":"欧文","replacement":"Orvane"}])");
  auto state = new_app_state();
  ASSERT_EQ(state->dictionary->get().size(), 2u);
  EXPECT_EQ(state->dictionary->get()[1].replacement, "Orvane");

  write_dictionary("{}");
  log::Capture capture;
  auto broken = new_app_state();
  EXPECT_TRUE(broken->dictionary->get().empty());
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_TRUE(capture.messages()[0].starts_with("Failed to load dictionary from disk: Failed to parse dictionary file: "))
      << capture.messages()[0];
}

TEST_F(AppStateTest, RegistrationMakesTheStateReachable) {
  manage_app_state(nullptr);
  EXPECT_EQ(try_app_state(), nullptr);
  EXPECT_DEATH(managed_app_state(), "state\\(\\) called before manage\\(\\) for ");
  auto state = new_app_state();
  manage_app_state(state);
  EXPECT_EQ(&managed_app_state(), state.get());
  // Clears the registration so that the state does not stay reachable after this test.
  manage_app_state(nullptr);
}

}  // namespace
}  // namespace orvane::state
