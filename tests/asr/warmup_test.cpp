// Warming up the local model from the command and from the start-up task.
#include <gtest/gtest.h>

#include "asr/local/warmup.h"
#include "asr_test_support.h"
#include "log/log.h"
#include "support/speech_section.h"

namespace orvane::asr::local {
namespace {

using testing::block_on;

// The provider is a parameter because the warm-up decides by it; the default gives a configuration
// that does warm up.
config::AppConfig local_config(std::string provider = "local") {
  config::AppConfig config;
  test::patch_speech_section(config, {{"provider", std::move(provider)}});
  config.language = "en";
  return config;
}

class WarmupTest : public ::testing::Test {
 protected:
  // Runs the command to its end before returning, so a test can check events and sessions on the
  // next line.
  void warm_up(config::AppConfig config) {
    block_on(runtime_, [this, config]() { return warmup_model(*models_.state, config, std::nullopt); });
  }
  // The folder name is also the key under which the loaded session is cached.
  std::filesystem::path folder() const { return models_.models() / "sensevoice-small"; }

  // With virtual time the two-second wait of the start-up task costs no real time.
  core::runtime::Runtime runtime_{core::runtime::RuntimeOptions{.worker_threads = 0, .virtual_time = true}};
  testing::ModelsFixture models_;
};

TEST_F(WarmupTest, OnlyTheLocalProviderWarmsUp) {
  // The model is installed so that the silence below can come only from the provider and not from
  // a missing model.
  testing::install_standin_model(folder());
  // "Local" and "local " show that the name must match exactly, including case and spaces.
  for (const char* provider : {"Local", "local ", "volcengine"}) warm_up(local_config(provider));
  EXPECT_TRUE(models_.events.names().empty());
  EXPECT_TRUE(models_.state->session_cache->sessions.empty());
}

TEST_F(WarmupTest, CommandLoadsTheModelAndKeepsOnlyIt) {
  testing::install_standin_model(folder());
  // An empty handle is enough, since it only has to be removed. Loading the new model brings the
  // cache to two entries and the clean-up back to one, which is the "1 model(s)" in the log.
  models_.state->session_cache->sessions["older-model"] = std::make_shared<SessionHandle>();
  log::Capture capture;
  warm_up(local_config());
  EXPECT_EQ(models_.events.names(), (std::vector<std::string>{"model-warmup-started", "model-warmup-completed"}));
  EXPECT_EQ(models_.state->session_cache->sessions.size(), 1u);
  EXPECT_TRUE(models_.state->session_cache->sessions.contains("sensevoice-small"));
  const auto messages = capture.messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "[ASR] Unloaded 1 model(s), keeping: sensevoice-small"),
            messages.end());
}

TEST_F(WarmupTest, CommandReportsAMissingOrBrokenModel) {
  warm_up(local_config());
  // A missing model ends the warm-up after its first event, with no failure event.
  EXPECT_EQ(models_.events.names(), (std::vector<std::string>{"model-warmup-started"}));

  testing::install_standin_model(folder());
  // Overwritten after the install, so the files are present and only creating the session fails.
  testing::write_file(folder() / "model.onnx", "broken");
  warm_up(local_config());
  const auto events = models_.events.events();
  // Events add up over both runs: one from the missing model, then a start and a failure, which
  // puts the failure at index 2.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].name, "model-warmup-failed");
  EXPECT_TRUE(events[2].payload.get<std::string>().starts_with("Failed to create session: "));
}

TEST_F(WarmupTest, StartupTaskWaitsTwoSecondsAndPrefersTheLiveConfiguration) {
  testing::install_standin_model(folder());
  // The configuration passed in names a provider that never warms up. The events at the end can
  // therefore come only from the one the callback returns.
  auto task = runtime_.spawn(warm_up_local_model(models_.state, local_config("volcengine"),
                                                 [] { return std::optional(local_config()); }));
  runtime_.run_until_idle();
  // Nothing may happen before the two seconds have passed, although the task is already running.
  EXPECT_TRUE(models_.events.names().empty());
  runtime_.advance(std::chrono::seconds(2));
  ASSERT_TRUE(std::move(task).join());
  EXPECT_EQ(models_.events.names(), (std::vector<std::string>{"model-warmup-started", "model-warmup-completed"}));
}

TEST_F(WarmupTest, StartupTaskWritesTheSmallFilesOfAMissingModelQuietly) {
  // Without a callback the configuration passed in is used.
  auto task = runtime_.spawn(warm_up_local_model(models_.state, local_config(), nullptr));
  runtime_.advance(std::chrono::seconds(2));
  ASSERT_TRUE(std::move(task).join());
  EXPECT_TRUE(models_.events.names().empty());
  EXPECT_TRUE(std::filesystem::exists(folder() / "config.yaml"));
}

}  // namespace
}  // namespace orvane::asr::local
