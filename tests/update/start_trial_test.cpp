/*
 * Plays the trial an installed update goes through at the next launch. The fixture leaves a trial
 * of 0.7.9 open while current points at 0.7.8; settling it as the running 0.7.9 moves the link and
 * confirms, settling it as 0.7.8 reports a failure and keeps the link. Either way the trial is
 * used up, so settling again finds none.
 */
#include "update/start_trial.h"

#include <gmock/gmock.h>

#include "log/log.h"
#include "support/temp_dir.h"

namespace orvane::update {
namespace {

namespace fs = std::filesystem;

// The installation after 0.7.8 installed 0.7.9: "current" still names 0.7.8.
class StartTrial : public ::testing::Test {
 protected:
  StartTrial() {
    fs::create_directories(root / "versions" / "0.7.8");
    fs::create_directories(root / "versions" / "0.7.9");
    // The link is made before the trial begins, since both tests start from current naming 0.7.8.
    EXPECT_TRUE(switch_current_version(as("0.7.8"), "0.7.8"));
    EXPECT_TRUE(begin_start_trial(as("0.7.8"), "0.7.9"));
  }
  // Same root, different running version: this is how a test plays the launch of one version or
  // the other.
  InstallLayout as(std::string running) const { return {root, std::move(running)}; }
  fs::path current() const { return fs::read_symlink(root / "current"); }

  test::TempDir dir;
  fs::path root = dir / "orvane";
  log::Capture log;
};

TEST_F(StartTrial, TheNewVersionBecomesCurrentOnceItHasStarted) {
  EXPECT_EQ(current(), "versions/0.7.8");
  const SettledTrial settled = settle_start_trial(as("0.7.9"));
  EXPECT_EQ(settled.kind, SettledTrial::Kind::confirmed);
  EXPECT_EQ(current(), "versions/0.7.9");
  EXPECT_THAT(log.messages(), ::testing::ElementsAre("[Updater] v0.7.9 started; it is now the current version"));
  EXPECT_EQ(settle_start_trial(as("0.7.9")).kind, SettledTrial::Kind::none);  // settled once
}

TEST_F(StartTrial, ANewVersionThatNeverStartedLeavesThePreviousOneCurrentAndIsReportedOnce) {
  // The new version died before its back end was ready; the next launch runs 0.7.8 through "current".
  const SettledTrial settled = settle_start_trial(as("0.7.8"));
  EXPECT_EQ(settled.kind, SettledTrial::Kind::failed);
  EXPECT_EQ(settled.version, "0.7.9");
  EXPECT_EQ(current(), "versions/0.7.8");
  EXPECT_EQ(settle_start_trial(as("0.7.8")).kind, SettledTrial::Kind::none);
  EXPECT_THAT(log.messages(), ::testing::ElementsAre("[Updater] v0.7.9 did not start properly; staying on v0.7.8"));
}

}  // namespace
}  // namespace orvane::update
