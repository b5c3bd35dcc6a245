#include "agent/codex/codex_readiness.h"

#include <gtest/gtest.h>

#include <fstream>

#include "codex_test_kit.h"
#include "json/read_write.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::agent::codex {
namespace {

using boost::asio::awaitable;
using testing::run_task;
using testing::write_script;
using namespace std::chrono_literals;

// A fake Codex program that logs each start; `app_server` is what it does in
// app-server mode.
std::string fake_codex(const std::string& app_server = "read -r line; echo '{\"id\":1,\"result\":{}}'; read -r line; sleep 30") {
  return "echo \"$*\" >> \"$(dirname \"$0\")/starts\"\n"
         "case \"$1\" in\n"
         "  --version) echo codex-cli 0.177.3 ;;\n"
         "  app-server) [ \"$2\" = --help ] && exit 0; " + app_server + " ;;\n"
         "esac\n";
}

struct ReadinessFixture {
  test::TempDir bin, config;
  test::ScopedEnv explicit_path{std::string(kCodexBinVariable), std::nullopt};
  test::ScopedEnv path{"PATH", bin.path().string() + ":/usr/bin:/bin"};
  CodexReadinessCache cache;

  CodexAvailability check(bool force = false, CodexHomeMode mode = CodexHomeMode::system,
                          std::chrono::milliseconds limit = 5s) {
    CodexReadinessRequest request{mode, config.path(), {std::string("disabled"), std::nullopt, std::nullopt}, limit};
    return run_task([&]() -> awaitable<CodexAvailability> { co_return co_await cache.readiness(request, force); });
  }
  std::size_t starts() const {
    const std::string log = test::read_file(bin / "starts");
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
  }
};

TEST(CodexReadiness, ASuccessIsCachedUntilForcedOrTheProgramChanges) {
  ReadinessFixture fixture;
  const auto program = write_script(fixture.bin.path(), "codex", fake_codex());
  const auto ready = fixture.check();
  EXPECT_EQ(json::write_compact(ready),
            R"({"available":true,"can_start_app_server":true,"command":")" + program.string() +
                R"(","version":"codex-cli 0.177.3","failure_kind":null,"message":"本机 Codex app-server 已成功启动并完成初始化"})");
  EXPECT_EQ(fixture.starts(), 3u);  // --version, app-server --help, the app-server
  EXPECT_EQ(fixture.check(), ready);
  EXPECT_EQ(fixture.starts(), 3u);  // answered from the cache
  EXPECT_EQ(fixture.check(true), ready);
  EXPECT_EQ(fixture.starts(), 6u);  // a forced probe checks again
  fixture.check(false, CodexHomeMode::managed);
  EXPECT_EQ(fixture.starts(), 9u);  // another mode is another key
  // A new version of the program is another file.
  write_script(fixture.bin.path(), "codex", fake_codex() + "# 0.178.0\n");
  fixture.check(false, CodexHomeMode::managed);
  EXPECT_EQ(fixture.starts(), 12u);
}

TEST(CodexReadiness, NoProgramIsCachedAndAnInstalledOneIsFound) {
  ReadinessFixture fixture;
  const auto missing = fixture.check();
  EXPECT_EQ(json::write_compact(missing),
            R"({"available":false,"can_start_app_server":false,"command":null,"version":null,)"
            R"("failure_kind":"not_found","message":"未找到可用的 Codex CLI"})");
  write_script(fixture.bin.path(), "codex", fake_codex());
  EXPECT_TRUE(fixture.check().available);
}

TEST(CodexReadiness, PassingFailuresAreTriedTwiceAndNeverCached) {
  ReadinessFixture fixture;
  write_script(fixture.bin.path(), "codex", fake_codex("exit 0"));  // the app-server ends at once
  const auto failed = fixture.check();
  EXPECT_EQ(failed.failure_kind, "handshake_failed");
  EXPECT_EQ(failed.message, "Codex CLI 可以启动，但 app-server 初始化失败");
  EXPECT_EQ(fixture.starts(), 6u);  // two whole checks
  fixture.check();
  EXPECT_EQ(fixture.starts(), 12u);  // nothing was cached
}

TEST(CodexReadiness, ATimeOutThenASuccessIsCached) {
  ReadinessFixture fixture;
  // The first --version hangs; every later start answers.
  write_script(fixture.bin.path(), "codex",
               "marker=\"$(dirname \"$0\")/hung\"\n"
               "if [ \"$1\" = --version ] && [ ! -e \"$marker\" ]; then touch \"$marker\"; exec sleep 30; fi\n" +
                   fake_codex());
  EXPECT_TRUE(fixture.check(false, CodexHomeMode::system, 500ms).available);
  const std::size_t after_first = fixture.starts();
  EXPECT_TRUE(fixture.check(false, CodexHomeMode::system, 500ms).available);
  EXPECT_EQ(fixture.starts(), after_first);
}

TEST(CodexReadiness, AnUnsupportedVersionIsCachedUntilForced) {
  ReadinessFixture fixture;
  write_script(fixture.bin.path(), "codex",
               "echo \"$*\" >> \"$(dirname \"$0\")/starts\"\n[ \"$1\" = --version ] && exit 0\nexit 2\n");
  EXPECT_EQ(fixture.check().failure_kind, "unsupported_version");
  EXPECT_EQ(fixture.starts(), 2u);
  fixture.check();
  EXPECT_EQ(fixture.starts(), 2u);
  fixture.check(true);
  EXPECT_EQ(fixture.starts(), 4u);
}

TEST(CodexReadiness, AManagedHomeThatCannotBePreparedIsALaunchFailure) {
  ReadinessFixture fixture;
  write_script(fixture.bin.path(), "codex", fake_codex());
  std::ofstream(fixture.config / "codex") << "a file where the folder belongs";
  EXPECT_EQ(fixture.check(false, CodexHomeMode::managed).failure_kind, "launch_failed");
}

}  // namespace
}  // namespace orvane::agent::codex
