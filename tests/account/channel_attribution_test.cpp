/*
 * Drives the start-up report of the installer's marker file against a scripted account service,
 * with marker and machine id as real files in a test directory. A test writes the marker and
 * scripts the service's replies, runs one or more start-ups, then compares the marker on disk, the
 * log lines and the requests received. Replies must be scripted before the start-up that uses
 * them, because a start-up here normally runs until its report has logged its outcome.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "account/telemetry/channel_attribution.h"
#include "account_fixture.h"
#include "core/digest.h"
#include "core/platform_info.h"

namespace orvane::account {
namespace {

using nlohmann::json;
using test::AccountRoute;
using test::HttpReply;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr std::string_view kMachineId = "4f1e2d3c4b5a69788796a5b4c3d2e1f0";

class ChannelAttribution : public test::AccountTest {
 protected:
  // The temporary stream closes at the end of the statement, so the file is complete before any
  // test reads it. The newline is not part of the id: the expected fingerprint is computed from
  // kMachineId alone.
  ChannelAttribution() { std::ofstream(machine_id) << kMachineId << "\n"; }

  std::filesystem::path marker_path() const { return core::app_config_dir().value() / "channel_attribution.json"; }
  void write_marker(std::string_view text) { std::ofstream(marker_path()) << text; }
  // Parses without exceptions: a missing or broken marker gives a discarded value, which then
  // fails the comparison in the test.
  json marker() const {
    std::ifstream file(marker_path());
    return json::parse(file, nullptr, false);
  }

  // One start-up's step, then its report to its end.
  Result<void> start_up(std::vector<std::filesystem::path> id_files) {
    // Counted before the call, so that lines of an earlier start-up cannot end the wait. With one
    // line already there, the second start-up waits for a second one.
    const std::size_t lines_before = report_lines().size();
    auto prepared = report_channel_attribution({&app.events, &app.runtime}, id_files);
    if (prepared && pending_before_) app.runtime.drive_until([&] { return report_lines().size() > lines_before; });
    return prepared;
  }
  Result<void> start_up() { return start_up({machine_id}); }

  std::vector<std::string> report_lines() const { return lines_starting("[ChannelAttribution]"); }

  std::filesystem::path machine_id = base / "machine-id";
  // Set by the test, not read from the marker. It must be false before a start-up that should
  // report nothing, since the wait would have no line to end on.
  bool pending_before_ = true;
};

// An older marker: it has no hardware_fingerprint, and its installer_note must be gone once the
// marker is upgraded.
constexpr std::string_view kSchemaOne =
    R"({"schema_version":1,"source":"partner-a","package_id":"pkg-7","status":"pending",)"
    R"("anonymous_user_id":"anon-1","is_new_install":true,"installer_note":"dropped"})";

TEST_F(ChannelAttribution, AnOldPendingMarkerGetsTheFingerprintIsReportedOnceAndNeverAgain) {
  write_marker(kSchemaOne);
  // Used in order: the first start-up gets the 500, the second the success.
  service.on(AccountRoute::channel_activate, HttpReply::json("{}", 500));
  service.on(AccountRoute::channel_activate, HttpReply::json("{}"));
  const std::string fingerprint = core::hmac_sha256_hex(kMachineId, "orvane.desktop.channel-attribution");

  ASSERT_TRUE(start_up());
  EXPECT_THAT(report_lines(), ElementsAre("[ChannelAttribution] Report deferred: channel attribution server returned "
                                          "HTTP 500 Internal Server Error"));
  // The upgrade to schema 2 is kept although the report failed, and the status stays pending,
  // which is what makes the next start-up try again.
  const json upgraded = marker();
  EXPECT_EQ(upgraded, json::parse(R"({"schema_version":2,"source":"partner-a","package_id":"pkg-7","status":"pending",)"
                                  R"("anonymous_user_id":"anon-1","is_new_install":true,"hardware_fingerprint":")" +
                                  fingerprint + "\"}"));

  ASSERT_TRUE(start_up());
  EXPECT_EQ(report_lines().back(), "[ChannelAttribution] activation reported source=partner-a");
  EXPECT_EQ(marker()["status"], "reported");
  // Read as text because a parsed json compares equal whatever the member order and indentation.
  std::ifstream file(marker_path());
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_THAT(text, StartsWith("{\n  \"schema_version\": 2,\n  \"source\": \"partner-a\",\n"));

  const auto reports = service.requests(AccountRoute::channel_activate);
  ASSERT_EQ(reports.size(), 2u);
  // Compared as a string, so the order of the members counts too. The version travels in the body,
  // and the header checks below expect none.
  EXPECT_EQ(reports[1].body, R"({"source":"partner-a","package_id":"pkg-7","anonymous_user_id":"anon-1",)"
                             R"("hardware_fingerprint":")" + fingerprint +
                                 R"(","is_new_install":true,"app_version":"0.7.8","platform":"linux","arch":")" +
                                 core::platform_info().arch + "\"}");
  EXPECT_EQ(reports[1].header("X-App-Version"), "");
  EXPECT_EQ(reports[1].header("Authorization"), "");

  // The marker now says reported, so no further line is due. Running until idle gives a wrongly
  // queued report the chance to show up in the count.
  pending_before_ = false;
  ASSERT_TRUE(start_up());
  app.runtime.run_until_idle();
  EXPECT_EQ(service.requests(AccountRoute::channel_activate).size(), 2u);
}

TEST_F(ChannelAttribution, WithoutAMachineIdTheMarkerHasNoFingerprintAndThePayloadNoMember) {
  write_marker(kSchemaOne);
  service.on(AccountRoute::channel_activate, HttpReply{.status = 204});
  // Neither path exists. The start-up still succeeds and reports, and the two failed files give
  // one read error and one closing line.
  ASSERT_TRUE(start_up({base / "no-machine-id", base / "none-either"}));
  EXPECT_TRUE(marker()["hardware_fingerprint"].is_null());
  EXPECT_THAT(lines_starting("[HardwareFingerprint]"),
              ElementsAre(StartsWith("[HardwareFingerprint] Failed to read machine id: "),
                          "[HardwareFingerprint] Failed to get hardware ID"));
  const auto reports = service.requests(AccountRoute::channel_activate);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(json::parse(reports[0].body).contains("hardware_fingerprint"));
}

TEST_F(ChannelAttribution, AMarkerRemovedDuringTheReportDefersIt) {
  write_marker(kSchemaOne);
  // The reply is held until release() below, which leaves a gap between request and answer in
  // which the marker can vanish.
  service.on(AccountRoute::channel_activate, HttpReply{.status = 200, .hold_at = 0});
  // Called directly instead of through start_up(), which would wait for a log line that cannot
  // come while the reply is held.
  auto prepared = report_channel_attribution({&app.events, &app.runtime}, std::vector{machine_id});
  ASSERT_TRUE(prepared);
  app.runtime.run_until_idle();  // the report is on its way, held by the service
  ASSERT_TRUE(service.wait_for_requests(1));
  std::filesystem::remove(marker_path());
  service.server().release();
  app.runtime.drive_until([&] { return !report_lines().empty(); });
  EXPECT_THAT(report_lines(), ElementsAre(StartsWith("[ChannelAttribution] Report deferred: ")));
  // Finishing the report must not write the removed marker anew.
  EXPECT_FALSE(std::filesystem::exists(marker_path()));
}

TEST_F(ChannelAttribution, NoMarkerOrAnUnusableOneSendsNothing) {
  pending_before_ = false;
  ASSERT_TRUE(start_up());
  // A current marker without is_new_install. It is refused with an error naming the field, while a
  // marker that does not exist, as in the start-up above, counts as success.
  write_marker(R"({"schema_version":2,"source":"s","package_id":"p","status":"pending","anonymous_user_id":"a"})");
  const auto refused = start_up();
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error(), StartsWith("missing field `is_new_install`"));
  app.runtime.run_until_idle();
  EXPECT_THAT(service.requests(), IsEmpty());
  EXPECT_THAT(report_lines(), IsEmpty());
}

}  // namespace
}  // namespace orvane::account
