// The network snapshot after a cloud speech failure, against two local
// servers: one that answers, one that accepts and never answers.
#include <gtest/gtest.h>

#include <re2/re2.h>

#include <chrono>
#include <thread>

#include "asr/cloud/net_diag.h"
#include "core/clock.h"
#include "core/runtime/runtime.h"
#include "log/log.h"
#include "support/http_test_server.h"

namespace orvane::asr::cloud {
namespace {

using namespace std::chrono_literals;

// Checks how a speech error text becomes one log line about the network. Plain functions are
// checked first: error text to fault kind, provider id to target name, target name to address, and
// a probe result to its printed form. The fixture then runs whole diagnoses: start() launches the
// work on the runtime, in_flight() is polled until it ends, and the captured log is the only place
// the result can be read. The guard's state lives in the diagnosis object, so the order of start()
// calls and clock moves within one test matters.
TEST(NetDiagnosis, OnlyNetworkFaultsAreDiagnosedAndTheirKindIsTheFirstMatch) {
  // nullopt means the text is no network fault. The first three rows mention a closed connection
  // or a server error and are still refused, so key, quota and HTTP status texts must be ruled out
  // before the connection words count. The websocket row also contains "Connection reset", which
  // alone gives "connect", so the websocket check has to come earlier.
  const std::pair<std::string, std::optional<std::string_view>> cases[] = {
      {"Soniox API key invalid, connection closed", std::nullopt},
      {"HTTP 500 Internal Server Error", std::nullopt},
      {"额度不足，连接关闭", std::nullopt},
      {"WebSocket protocol error: Connection reset without closing handshake", "websocket"},
      {"Read TIMED OUT", "timeout"},
      {"读取超时", "timeout"},
      {"tls handshake eof", "tls"},
      {"proxy tunnel failed", "proxy"},
      {"DNS error", "dns"},
      {"failed to flush", "send"},
      {"接收失败", "receive"},
      {"Connection refused", "connect"},
      {"网络不可用", "network"},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(diag_error_kind(text), kind) << text;
}

TEST(NetDiagnosis, ProvidersMapToTheirTargetsAndEverythingElseToDashScope) {
  const DiagTargets& targets = default_diag_targets();
  // Matching is exact: "soniox" is a target of its own, while "Soniox" falls through to the
  // default like an unknown id.
  const std::pair<std::string_view, std::string_view> names[] = {
      {"member", "orvane_member"}, {"orvane_member", "orvane_member"}, {"openai", "openai_realtime"},
      {"volcengine", "volcengine"}, {"elevenlabs", "aliyun_qwen"},     {"custom_asr_provider_x", "aliyun_qwen"},
      {"Soniox", "aliyun_qwen"},    {"local", "aliyun_qwen"}};
  for (const auto& [id, name] : names) EXPECT_EQ(canonical_asr_provider(id), name) << id;
  EXPECT_EQ(diag_target_url(targets, "orvane_member"), targets.site_url + "/v1/speech/token");
  EXPECT_EQ(diag_target_url(targets, "aliyun_qwen"), "https://dashscope.aliyuncs.com/");
  // An id that was never canonicalised still gets an address, the same one as the default target.
  EXPECT_EQ(diag_target_url(targets, "elevenlabs"), "https://dashscope.aliyuncs.com/");
  for (std::string_view name : {"mimo", "soniox", "stepfun", "volcengine", "openai_realtime", "aliyun_qwen"}) {
    const std::string url = diag_target_url(targets, name);
    EXPECT_TRUE(url.starts_with("https://") && url.ends_with("/")) << url;
  }
  EXPECT_EQ(url_host_string("not a url"), "unknown");
  EXPECT_EQ(url_host_string("https://dashscope.aliyuncs.com/"), "dashscope.aliyuncs.com");
  // The status is printed only when there is one, and a 404 still counts as ok: any answer shows
  // that the route works.
  EXPECT_EQ(fmt_diag_probe_result({120, 404, DiagProbeOutcome::ok}), "ok/120ms/status=404");
  EXPECT_EQ(fmt_diag_probe_result({120, std::nullopt, DiagProbeOutcome::ok}), "ok/120ms");
  EXPECT_EQ(fmt_diag_probe_result({3000, std::nullopt, DiagProbeOutcome::timeout}), "timeout/3000ms");
  EXPECT_EQ(fmt_diag_probe_result({57, std::nullopt, DiagProbeOutcome::error}), "error/57ms");
}

// Wires one diagnosis to local servers. The runtime is declared after the servers, targets and
// clock, so it is destroyed before them and its workers cannot outlive what the probes use. Each
// test also waits for finished() before its own diagnosis goes out of scope.
class NetDiagnosisRun : public ::testing::Test {
 protected:
  // "soniox" is the target that hangs and "aliyun_qwen" the one that answers, so the provider id
  // passed to start() picks the scenario. The site address has no trailing slash because the token
  // path, which begins with one, is appended to it.
  NetDiagnosisRun() {
    stalling.on("HEAD", "/", test::HttpReply{.hold_at = 0});
    targets.site_url = answering.url("");
    targets.hosts["soniox"] = stalling.url("/");
    targets.hosts["aliyun_qwen"] = answering.url("/");
  }

  AsrNetworkDiagnosis diagnosis(config::ProxyMode mode) {
    return AsrNetworkDiagnosis(clock, targets, [mode] { return mode; });
  }

  // Polls in real time for at most about 10 s (1000 waits of 10 ms), well above the 3 s limit of a
  // stalled probe. False means that the run was still going at the end.
  bool finished(const AsrNetworkDiagnosis& running) {
    for (int i = 0; i < 1000 && running.in_flight(); ++i) std::this_thread::sleep_for(10ms);
    return !running.in_flight();
  }

  // Compares the whole message, so an extra or missing field fails the check.
  bool logged(const std::string& text) const {
    for (const auto& line : capture.messages()) {
      if (line == text) return true;
    }
    return false;
  }
  // Returns the first message that contains the text, or "" if none does; callers compare with ""
  // to ask whether such a line exists.
  std::string line_with(std::string_view text) const {
    for (const auto& line : capture.messages()) {
      if (line.find(text) != std::string::npos) return line;
    }
    return "";
  }

  test::HttpTestServer answering;  // unscripted paths answer 404
  test::HttpTestServer stalling;
  DiagTargets targets;
  core::ManualClock clock;  // the guard's clock; the probes run in real time
  core::runtime::Runtime runtime{core::runtime::RuntimeOptions{.worker_threads = 2}};
  log::Capture capture;
};

TEST_F(NetDiagnosisRun, AStalledTargetTimesOutAtThreeSecondsAndTheGuardAdmitsOneAtATime) {
  AsrNetworkDiagnosis running = diagnosis(config::ProxyMode{config::ProxyMode::Kind::none, ""});
  running.start(runtime, "soniox", "Soniox connection timed out");
  // The flag must be set before start() returns. If the worker set it later, the second start()
  // below could slip past the guard.
  EXPECT_TRUE(running.in_flight());
  running.start(runtime, "soniox", "send failed");
  EXPECT_TRUE(logged("[AsrNetDiag] skipped reason=in_flight provider=soniox proxy_mode=none"));
  ASSERT_TRUE(finished(running));

  // Skipped lines carry no verdict, so this finds the finished run and not the refusal logged
  // before it.
  const std::string line = line_with("verdict=");
  std::string id, site_ms, total_ms;
  ASSERT_TRUE(RE2::FullMatch(line,
                             R"(\[AsrNetDiag\] id=([0-9a-f-]{36}) trigger=cloud_asr_error provider=soniox )"
                             R"(error_kind=timeout proxy_mode=none site_host=127\.0\.0\.1 site=ok/(\d+)ms/status=404 )"
                             R"(target_host=127\.0\.0\.1 target=timeout/3000ms verdict=target_route_slow total_ms=(\d+))",
                             &id, &site_ms, &total_ms))
      << line;
  // The site answered while the target hung, which is what turns the verdict into a slow target
  // route and not a general network fault.
  EXPECT_LT(std::stoi(site_ms), 3000);
  EXPECT_GE(std::stoi(total_ms), 3000) << "the target's own limit ends the wait";
  EXPECT_LT(std::stoi(total_ms), 4000) << "before the whole snapshot's limit";
  EXPECT_EQ(stalling.requests().at(0).method, "HEAD");

  // The manual clock has not moved although the run took three real seconds, so the cooldown is
  // still in force. It covers the whole object: another provider is refused too.
  running.start(runtime, "aliyun_qwen", "connection reset");
  EXPECT_TRUE(logged("[AsrNetDiag] skipped reason=cooldown provider=aliyun_qwen proxy_mode=none"));
  EXPECT_FALSE(running.in_flight());
  clock.advance(60s);
  // "elevenlabs" has no target of its own and is logged under the name aliyun_qwen, whose server
  // answers.
  running.start(runtime, "elevenlabs", "connection reset");
  ASSERT_TRUE(finished(running));
  EXPECT_NE(line_with("provider=aliyun_qwen error_kind=connect proxy_mode=none site_host=127.0.0.1 site=ok/"), "");
  // The first run logged target=timeout, so this text can only come from the second run.
  EXPECT_NE(line_with("target=ok/"), "");
  EXPECT_NE(line_with("verdict=network_snapshot_ok"), "");
}

// A manual proxy with an ftp address stops the run before any probe: the line has hosts but no
// site= or target= results, and a total of 0 ms. The in-flight flag must be cleared on this early
// exit as well, or every later diagnosis would be refused.
TEST_F(NetDiagnosisRun, AnUnusableManualProxyEndsWithTheClientFailureAndClearsTheFlag) {
  AsrNetworkDiagnosis running = diagnosis(config::ProxyMode{config::ProxyMode::Kind::manual, "ftp://proxy:21"});
  running.start(runtime, "orvane_member", "websocket closed");
  ASSERT_TRUE(finished(running));
  const std::string line = line_with("client=failed");
  EXPECT_TRUE(RE2::FullMatch(line,
                             R"(\[AsrNetDiag\] id=[0-9a-f-]{36} trigger=cloud_asr_error provider=orvane_member )"
                             R"(error_kind=websocket proxy_mode=manual site_host=127\.0\.0\.1 target_host=127\.0\.0\.1 )"
                             R"(client=failed reason=invalid_manual_proxy total_ms=0)"))
      << line;
}

TEST_F(NetDiagnosisRun, NonNetworkFailuresAreSkippedWithoutTouchingTheGuard) {
  AsrNetworkDiagnosis running = diagnosis(config::ProxyMode{});
  running.start(runtime, "soniox", "Soniox API Key 未配置");
  // This line has no proxy_mode field, unlike the in_flight and cooldown refusals.
  EXPECT_TRUE(logged("[AsrNetDiag] skipped reason=non_network_error provider=soniox"));
  EXPECT_FALSE(running.in_flight());
  running.start(runtime, "stepfun", "connect error");
  EXPECT_TRUE(running.in_flight()) << "a skipped failure started no cooldown";
  ASSERT_TRUE(finished(running));
}

}  // namespace
}  // namespace orvane::asr::cloud
