// The run store on a temporary configuration folder: ids, atomic writes,
// strict reads with their error texts, and the delivery-outcome update.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "agent_records/run_records_json.h"
#include "agent_records/run_store.h"
#include "core/atomic_file_faults.h"
#include "log/log.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;
using json::Value;

AgentRunDetail record(std::string run_id) {
  AgentRunDetail d;
  d.run_id = std::move(run_id);
  d.created_at = "2026-12-18T13:00:00+00:00";
  d.model = "gpt-4o";
  d.provider = "openai";
  d.messages = {{.role = "user", .text = "hi"}};
  d.runtime_events = {{"iteration_start", 1, std::nullopt, std::nullopt}};
  return d;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class RunStore : public ::testing::Test {
 protected:
  fs::path config() const { return dir_.path(); }
  fs::path runs() const { return dir_ / "agent_runs"; }
  test::TempDir dir_;
};

TEST_F(RunStore, NewIdsFollowTheRule) {
  core::ManualClock clock(std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123)));
  const std::string id = new_agent_run_id(clock);
  EXPECT_THAT(id, ::testing::MatchesRegex("run_1700000000123_[0-9a-f]{8}"));
  EXPECT_TRUE(is_valid_agent_run_id(id));
  core::ManualClock before_epoch(std::chrono::system_clock::time_point(std::chrono::milliseconds(-5)));
  EXPECT_THAT(new_agent_run_id(before_epoch), ::testing::MatchesRegex("run_0_[0-9a-f]{8}"));
}

TEST_F(RunStore, InvalidIdsTouchNoFile) {
  write_agent_run_sidecar(config(), record("run_ok"));
  for (const char* id : {"run_.", "run_a/b", "run_a b", "../run_x", "run", "RUN_1", ""}) {
    EXPECT_FALSE(is_valid_agent_run_id(id)) << id;
    EXPECT_EQ(read_agent_run_sidecar(config(), id).error(), "Invalid Agent run id") << id;
    EXPECT_EQ(record_reply_bundle_delivery_outcome(config(), id, false, 1, true).error(), "Invalid Agent run id");
    delete_agent_run_sidecar(config(), id);
    write_agent_run_sidecar(config(), record(id));
  }
  EXPECT_EQ(names_in(runs()), std::vector<std::string>{"run_ok.json"});
  EXPECT_TRUE(is_valid_agent_run_id("run_"));
  write_agent_run_sidecar(config(), record("run_"));
  EXPECT_EQ(read_agent_run_sidecar(config(), "run_")->run_id, "run_");
}

TEST_F(RunStore, WritesCompactlyReadsBackAndDeletes) {
  log::Capture capture;
  const AgentRunDetail detail = record("run_1_0000abcd");
  write_agent_run_sidecar(config(), detail);
  const std::string bytes = test::read_file(runs() / "run_1_0000abcd.json");
  EXPECT_EQ(bytes, json::write_compact(detail));
  EXPECT_EQ(read_agent_run_sidecar(config(), "run_1_0000abcd"), detail);
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"[AgentRun] Persisted run run_1_0000abcd (1 messages, " +
                                                         std::to_string(bytes.size()) + " bytes)"});
  EXPECT_EQ(names_in(runs()), std::vector<std::string>{"run_1_0000abcd.json"});

  delete_agent_run_sidecar(config(), "run_1_0000abcd");
  delete_agent_run_sidecar(config(), "run_1_0000abcd");
  EXPECT_TRUE(names_in(runs()).empty());
  EXPECT_THAT(read_agent_run_sidecar(config(), "run_1_0000abcd").error(),
              ::testing::StartsWith("无法读取 Agent 链路记录: No such file or directory"));
  EXPECT_TRUE(remove_agent_runs_dir(config()));
  EXPECT_FALSE(fs::exists(runs()));
  EXPECT_TRUE(remove_agent_runs_dir(config()));
}

TEST_F(RunStore, MalformedAndLinkedRecordsAreRefused) {
  write_agent_run_sidecar(config(), record("run_bad"));
  const std::string good = test::read_file(runs() / "run_bad.json");
  std::ofstream(runs() / "run_bad.json", std::ios::app) << " x";
  const std::string column = std::to_string(good.size() + 2);
  EXPECT_EQ(read_agent_run_sidecar(config(), "run_bad").error(),
            "Agent 链路记录格式错误: trailing characters at line 1 column " + column);
  EXPECT_EQ(record_reply_bundle_delivery_outcome(config(), "run_bad", true, 0, false).error(),
            "Failed to parse Agent run: trailing characters at line 1 column " + column);
  EXPECT_EQ(test::read_file(runs() / "run_bad.json"), good + " x");
  write_agent_run_sidecar(config(), record("run_real"));
  fs::create_symlink(runs() / "run_real.json", runs() / "run_link.json");
  EXPECT_EQ(read_agent_run_sidecar(config(), "run_link").error(),
            "无法读取 Agent 链路记录: Too many levels of symbolic links (os error 40)");
}

TEST_F(RunStore, DeliveryOutcomeRecordedTwiceLeavesOneEventAtTheEnd) {
  write_agent_run_sidecar(config(), record("run_1"));
  ASSERT_TRUE(record_reply_bundle_delivery_outcome(config(), "run_1", true, 2, false));
  ASSERT_TRUE(record_reply_bundle_delivery_outcome(config(), "run_1", false, 3, true));
  const auto stored = read_agent_run_sidecar(config(), "run_1");
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->runtime_events.size(), 2u);
  EXPECT_EQ(stored->runtime_events[0].event, "iteration_start");
  EXPECT_THAT(test::read_file(runs() / "run_1.json"),
              ::testing::EndsWith(R"({"event":"reply_bundle_delivery_outcome","metadata":{"attachment_count":3,"status":"paste_triggered","text_ready":true}}]})"));
  EXPECT_EQ(names_in(runs()), std::vector<std::string>{"run_1.json"});
  EXPECT_EQ(record_reply_bundle_delivery_outcome(config(), "run_2", false, 0, true).error(),
            "Failed to read Agent run: No such file or directory (os error 2)");
}

TEST_F(RunStore, FailedUpdateLeavesTheRecordAndNoTemporaryFile) {
  write_agent_run_sidecar(config(), record("run_1"));
  const std::string before = test::read_file(runs() / "run_1.json");
  {
    core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::replace, std::errc::permission_denied);
    EXPECT_EQ(record_reply_bundle_delivery_outcome(config(), "run_1", false, 1, true).error(),
              "Failed to finalize Agent run update: Permission denied (os error 13)");
  }
  {
    core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::write);
    EXPECT_EQ(record_reply_bundle_delivery_outcome(config(), "run_1", false, 1, true).error(),
              "Failed to update Agent run: No space left on device (os error 28)");
  }
  EXPECT_EQ(test::read_file(runs() / "run_1.json"), before);
  EXPECT_EQ(names_in(runs()), std::vector<std::string>{"run_1.json"});

  // A temporary file an earlier update left behind does not block the next one.
  std::ofstream(runs() / "run_1.json.delivery.tmp") << "{";
  EXPECT_TRUE(record_reply_bundle_delivery_outcome(config(), "run_1", false, 1, true));
  EXPECT_EQ(names_in(runs()), std::vector<std::string>{"run_1.json"});
}

TEST_F(RunStore, FailedFirstWriteIsLoggedAndLeavesNothing) {
  log::Capture capture;
  {
    core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::write);
    write_agent_run_sidecar(config(), record("run_1"));
  }
  EXPECT_TRUE(names_in(runs()).empty());
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"[AgentRun] Failed to write run sidecar " +
                                                         (runs() / "run_1.json").string() +
                                                         ": No space left on device (os error 28)"});
}

// A writer killed while a large record is on its way never leaves a partial record.
TEST_F(RunStore, KilledWriterLeavesNoPartialRecord) {
  AgentRunDetail big = record("run_big");
  big.messages.assign(20000, NormalizedMessage{.role = "assistant", .iteration = 1, .text = std::string(1000, 'x')});
  fs::create_directories(runs());
  const pid_t child = ::fork();
  if (child == 0) {
    for (;;) write_agent_run_sidecar(config(), big);
  }
  // Kill it once a temporary file shows the write under way.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool staging_seen = false;
  while (!staging_seen && std::chrono::steady_clock::now() < deadline) {
    for (const auto& name : names_in(runs())) staging_seen = staging_seen || name.ends_with(".tmp");
    if (!staging_seen) std::this_thread::yield();
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(staging_seen);
  if (fs::exists(runs() / "run_big.json")) {
    const auto stored = read_agent_run_sidecar(config(), "run_big");
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(stored->messages.size(), 20000u);
  }
  for (const auto& name : names_in(runs())) EXPECT_TRUE(name == "run_big.json" || name.ends_with(".tmp")) << name;
}

}  // namespace
}  // namespace orvane::agent
