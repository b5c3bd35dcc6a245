/*
 * Covers the analytics events and the identity link, from the record's JSON text and signature to
 * what reaches two fake servers. Events are sent in the background, and their outcome comes back
 * as an `analytics-success` or `analytics-failed` app event, which the fixture collects and
 * `wait_for_outcomes` waits for. An accepted link is reported through the same path, as an
 * `account_linked` event. Delays, refusals, a reset connection and a damaged identity file show
 * which failures are tried again and which end in an announcement or a log line.
 */
#include <gmock/gmock.h>

#include <chrono>
#include <mutex>

#include "account/telemetry/analytics.h"
#include "account/telemetry/app_identity.h"
#include "account/telemetry/identity_link.h"
#include "account/telemetry/telemetry_settings.h"
#include "account_fixture.h"
#include "core/platform_info.h"
#include "json/read_write.h"
#include "support/fake_analytics_collector.h"

namespace orvane::account {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::AccountRoute;
using test::HttpReply;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::string_view kKey = "collectorKey12345678";

class Telemetry : public test::AccountTest {
 protected:
  Telemetry() {
    for (const char* name : {"analytics-success", "analytics-failed"}) {
      app.events.listen(name, [this, name](std::string_view payload) {
        // The lock covers a listener that runs while the test thread reads; `outcomes` returns a
        // copy for the same reason.
        std::lock_guard lock(mutex_);
        outcomes_.push_back({{"event", name}, {"payload", json::parse(payload)}});
      });
    }
  }

  std::vector<json> outcomes() const {
    std::lock_guard lock(mutex_);
    return outcomes_;
  }
  // Runs the background tasks until `count` outcomes have been announced.
  std::vector<json> wait_for_outcomes(std::size_t count) {
    app.runtime.drive_until([&] { return outcomes().size() >= count; });
    return outcomes();
  }
  TelemetryContext context() { return {&app.events, &app.runtime}; }

  test::FakeAnalyticsCollector collector{std::string(kKey)};
  // Declared after `collector`, whose address it needs: members are built in declaration order,
  // and on destruction the override goes first.
  ScopedTelemetryOverride telemetry{{collector.base_url(), std::string(kKey)}};

 private:
  mutable std::mutex mutex_;
  std::vector<json> outcomes_;
};

TEST(AnalyticsRecord, SortedKeysAtEveryLevelAndMillisecondsInUtc) {
  // "b" occurs twice and the later 4 wins. Objects are sorted at each depth, while the array keeps
  // its order: [3,{"f":1,"e":0}] becomes [3,{"e":0,"f":1}].
  const auto extra = json::parse(R"({"b":1,"a":{"d":2.5,"c":[3,{"f":1,"e":0}]},"b":4})");
  const auto at = std::chrono::sys_days{std::chrono::December / 16 / 2026} + 9h + 5min + 7s + 42ms;
  const auto& platform = core::platform_info();
  // Architecture and processor vary by machine, so they are spliced in; the rest is fixed text.
  // The 42 ms are padded to ".042".
  EXPECT_EQ(analytics_record_body("app_opened", "u-1", at, true, extra),
            R"({"app_version":"0.7.8","arch":")" + platform.arch + R"(","cpu_brand":")" + platform.cpu_brand +
                R"(","event_at":"2026-12-16T09:05:07.042Z","event_name":"app_opened",)" +
                R"("extra":{"a":{"c":[3,{"e":0,"f":1}],"d":2.5},"b":4},"is_new_user":true,"os":"Linux","user_id":"u-1"})");
  EXPECT_EQ(analytics_record_body("x", "u", at, false, std::nullopt).find("extra"), std::string::npos);
  EXPECT_EQ(platform.platform, "linux");
}

TEST(PlatformInfo, TheProcessorVendorByItsCpuinfoName) {
  // Known vendor ids get a short name, the first vendor line wins, an unknown id is passed through
  // as it is, and text without a vendor line gives an empty string.
  EXPECT_EQ(core::cpu_brand_from_cpuinfo("processor\t: 0\nvendor_id\t: GenuineIntel\n"), "Intel");
  EXPECT_EQ(core::cpu_brand_from_cpuinfo("vendor_id\t: AuthenticAMD\nvendor_id\t: GenuineIntel\n"), "AMD");
  EXPECT_EQ(core::cpu_brand_from_cpuinfo("vendor_id : HygonGenuine"), "HygonGenuine");
  EXPECT_EQ(core::cpu_brand_from_cpuinfo("processor : 0\nCPU implementer : 0x41\n"), "");
}

TEST_F(Telemetry, EventOutcomesReachThePageAndEachIsSentOnce) {
  collector.reply(HttpReply{.status = 204});
  collector.reply(HttpReply::text("denied", 401));
  ASSERT_EQ(app.invoke("send_analytics_event", {{"eventName", "first"}, {"extra", {{"b", 1}, {"a", 2}}}}), json(nullptr));
  // Waiting between the two events keeps the queued replies matched to them: 204 answers "first",
  // 401 answers "second".
  auto seen = wait_for_outcomes(1);
  ASSERT_EQ(app.invoke("send_analytics_event", {{"eventName", "second"}, {"extra", nullptr}}), json(nullptr));
  seen = wait_for_outcomes(2);
  EXPECT_EQ(seen[0], json::parse(R"({"event":"analytics-success","payload":{"event_name":"first"}})"));
  EXPECT_EQ(seen[1], json::parse(R"({"event":"analytics-failed","payload":{"error":"Server error: 401 Unauthorized - denied","event_name":"second"}})"));

  const auto requests = collector.requests();
  ASSERT_EQ(requests.size(), 2u);
  const json first = json::parse(requests[0].body);
  EXPECT_EQ(first["extra"], json::parse(R"({"a":2,"b":1})"));
  EXPECT_EQ(first["is_new_user"], true);
  EXPECT_EQ(first["user_id"], app.invoke("get_user_id").value());
  EXPECT_FALSE(json::parse(requests[1].body).contains("extra"));
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("X-App-Platform"), "");
  EXPECT_EQ(requests[0].header("Authorization"), "");
}

TEST_F(Telemetry, TheCollectorTakesOnlyASignatureOverTheExactBytes) {
  // Same collector, other key: the collector still checks with `kKey`, so a request signed with
  // this one is refused.
  ScopedTelemetryOverride wrong_key{{collector.base_url(), "anotherKey0123456789"}};
  track_analytics_event(context(), "signed");
  EXPECT_EQ(wait_for_outcomes(1)[0]["payload"]["error"], "Server error: 401 Unauthorized - bad signature");
  const auto request = collector.requests().at(0);
  EXPECT_EQ(request.header("x-signature"), sign_analytics_request(request.header("x-timestamp"), request.body, "anotherKey0123456789"));
  // One space changes the signature, so the body must be signed as the very text that is sent, not
  // serialised a second time.
  EXPECT_NE(sign_analytics_request("1", "{\"a\":1}", kKey), sign_analytics_request("1", "{\"a\": 1}", kKey));
}

TEST_F(Telemetry, ACollectorThatNeverAnswersFailsAfterTenSecondsWithoutASecondRequest) {
  collector.reply(HttpReply{.status = 204, .head_delay = 60s});
  track_analytics_event(context(), "slow");
  app.runtime.run_until_idle();  // the event is on its way, waiting for the answer
  ASSERT_TRUE(collector.wait_for_requests(1));
  // 9 s plus 1 s reaches the 10 s limit; the reply, delayed by 60 s, cannot come first.
  app.runtime.advance(9s);
  EXPECT_THAT(outcomes(), IsEmpty());
  app.runtime.advance(1s);
  const auto seen = wait_for_outcomes(1);
  EXPECT_EQ(seen[0]["event"], "analytics-failed");
  EXPECT_EQ(collector.requests().size(), 1u);
}

TEST_F(Telemetry, ADamagedIdentityFileFailsEveryEventWithoutARequest) {
  const auto dir = core::app_config_dir().value();
  std::ofstream(dir / "app_state.json") << "{ damaged";
  // The command itself succeeds; the failure arrives later as an event. The damaged file is not
  // replaced by a new identity, so there is no user id to send.
  ASSERT_EQ(app.invoke("send_analytics_event", {{"eventName", "any"}}), json(nullptr));
  EXPECT_EQ(wait_for_outcomes(1)[0],
            json::parse(R"({"event":"analytics-failed","payload":{"error":"missing_user_id","event_name":"any"}})"));
  EXPECT_EQ(app.invoke("get_user_id"), json(nullptr));
  EXPECT_THAT(collector.requests(), IsEmpty());
}

TEST_F(Telemetry, ALinkAcceptedTracksAccountLinked) {
  collector.reply(HttpReply{.status = 204});
  service.on(AccountRoute::identity_link, HttpReply{.status = 204});
  start_identity_link(context(), "tok-1", "desktop_startup");
  // The tracked event follows the accepted link, so its outcome shows that both requests are over.
  wait_for_outcomes(1);
  const auto links = service.requests(AccountRoute::identity_link);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].header("Authorization"), "Bearer tok-1");
  const std::string user_id = load_or_create_app_identity().value();
  EXPECT_EQ(links[0].body, R"({"anonymous_user_id":")" + user_id +
                               R"(","app_version":"0.7.8","platform":"linux","source":"desktop_startup"})");
  EXPECT_THAT(auth_lines(), ElementsAre("[Auth] Identity linked successfully"));
  const json event = json::parse(collector.requests().at(0).body);
  EXPECT_EQ(event["event_name"], "account_linked");
  EXPECT_EQ(event["extra"], json::parse(R"({"has_backend_user":true,"link_result":"success","source":"desktop_startup"})"));
}

TEST_F(Telemetry, LinkFailuresAreLoggedAndTrackNothing) {
  service.on(AccountRoute::identity_link, HttpReply::json(R"({"error":"conflict"})", 409));
  app.runtime.spawn(link_anonymous_identity(context(), "tok-1", "desktop_login")).join();
  EXPECT_THAT(auth_lines(), ElementsAre("[Auth] Identity link failed: HTTP 409 Conflict"));

  test::FakeAccountService resetting;
  resetting.on(AccountRoute::identity_link, HttpReply::connection_reset());
  {
    account::ScopedAccountServiceOverride pointed({resetting.base_url(), ""});
    app.runtime.spawn(link_anonymous_identity(context(), "tok-1", "desktop_login")).join();
  }
  // The reset connection is tried once more: two requests, but a single retry line. The collector
  // timeout above gets no second request.
  EXPECT_EQ(resetting.requests(AccountRoute::identity_link).size(), 2u);
  EXPECT_THAT(auth_lines().back(), ::testing::StartsWith("[Auth] Identity link failed: network error: "));
  EXPECT_THAT(lines_starting("[AuthIdentityLink] transport_retry "), ::testing::SizeIs(1));

  {
    // An address of nothing but blanks counts as no service, so the link is skipped with a line of
    // its own; `auth_lines` still holds two, the 409 and the reset.
    account::ScopedAccountServiceOverride blank({" ", ""});
    app.runtime.spawn(link_anonymous_identity(context(), "tok-1", "desktop_login")).join();
  }
  EXPECT_EQ(auth_lines().size(), 2u);
  EXPECT_THAT(lines_starting("[Auth] Identity link skipped"), ::testing::SizeIs(1));
  // Gives any event that a failed link might have started the chance to reach the collector before
  // the check for none.
  app.runtime.run_until_idle();
  EXPECT_THAT(collector.requests(), IsEmpty());
}

TEST_F(Telemetry, ALoginStartsTheLinkWithItsSource) {
  service.script_wechat_login("tok-1", "42", "小明");
  service.on(AccountRoute::identity_link, HttpReply{.status = 204});
  ASSERT_TRUE(app.invoke("login_with_wechat_code", {{"code", "c"}}));
  // No collector reply is queued here; an outcome of either kind, success or failure, ends the
  // wait.
  wait_for_outcomes(1);
  const auto links = service.requests(AccountRoute::identity_link);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(json::parse(links[0].body)["source"], "desktop_login");
}

}  // namespace
}  // namespace orvane::account
