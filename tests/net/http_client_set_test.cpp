/*
 * Checks how a set of two HTTP clients is chosen, swapped and kept, and how connection warmups are
 * rationed. Each test gives its own ManualClock to the HttpClientSets or WarmupTable it builds, so
 * debounce windows and rest periods pass only through clock.advance. Clients are compared by
 * pointer: an equal pointer means nothing was rebuilt. The warmup tests at the end bring both
 * types together, with warm_up_ai_connection asking the table for leave, sending through a client
 * of the sets and logging the outcome that the test reads back.
 */
#include "net/http_client_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/runtime/runtime.h"
#include "log/log.h"
#include "net/run_task.h"
#include "net/warmup.h"
#include "support/http_test_server.h"

namespace orvane::net {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;
using config::NetworkSettings;

NetworkSettings network(std::string mode, std::optional<std::string> url = std::nullopt) {
  return NetworkSettings{std::move(mode), std::move(url)};
}

// Matches any part of a line, so callers may leave out whatever surrounds the text they look for.
bool logged(const log::Capture& capture, std::string_view text) {
  for (const auto& line : capture.messages()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(HttpClientSets, ProvidersChooseTheirClientAndRouteByMode) {
  core::ManualClock clock;
  HttpClientSets sets(clock);
  EXPECT_EQ(proxy_mode_name(sets.current_proxy_mode()), "auto");
  auto set = sets.current();
  // The two clients must be distinct objects, or the pointer comparisons below could not tell
  // which one a provider was given.
  EXPECT_NE(set->system, set->no_proxy);
  EXPECT_EQ(sets.http_client_for_provider("deepseek"), set->no_proxy);
  EXPECT_EQ(sets.http_client_for_provider("orvane_member"), set->no_proxy);
  EXPECT_EQ(sets.http_client_for_provider("openai"), set->system);
  EXPECT_EQ(sets.http_client_for_provider("Deepseek"), set->system);  // exact ids only
  EXPECT_EQ(sets.http_route_for_provider("kimi"), "auto_direct");
  EXPECT_EQ(sets.http_route_for_provider("openrouter"), "auto_system");
  EXPECT_TRUE(std::holds_alternative<ProxyDiscovery>(set->system->options().proxy));
  EXPECT_TRUE(std::holds_alternative<NoProxy>(set->no_proxy->options().proxy));
  EXPECT_EQ(find_header(set->system->options().default_headers, "X-App-Platform"), "linux");

  ASSERT_TRUE(sets.apply_proxy_settings(network("none")));
  EXPECT_EQ(sets.http_route_for_provider("kimi"), "direct");
  // The spaces around the address are trimmed before it is stored, as the comparisons with the
  // bare URL below show.
  ASSERT_TRUE(sets.apply_proxy_settings(network("manual", " socks5h://127.0.0.1:1080 ")));
  EXPECT_EQ(sets.http_route_for_provider("kimi"), "manual");
  EXPECT_EQ(sets.current_proxy_mode().manual_url, "socks5h://127.0.0.1:1080");
  // In manual mode even the client named no_proxy carries the proxy URL, so kimi, which goes
  // direct in auto mode, now uses the proxy too. get_if gives null when the variant holds another
  // choice, hence the check before the pointer is read.
  const auto* manual = std::get_if<ProxyUrl>(&sets.current()->no_proxy->options().proxy);
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(manual->url, "socks5h://127.0.0.1:1080");
  ASSERT_TRUE(sets.apply_proxy_settings(network("system")));
  EXPECT_EQ(sets.http_route_for_provider("kimi"), "system");
}

TEST(HttpClientSets, InvalidSettingsNeverReplaceTheClients) {
  core::ManualClock clock;
  HttpClientSets sets(clock);
  const auto before = sets.current();
  // Mode names are case sensitive, while surrounding spaces are not significant: "Auto" is refused
  // here and " auto " is accepted below.
  EXPECT_EQ(sets.apply_proxy_settings(network("Auto")).error(), "不支持的代理模式: Auto");
  // The address is judged after trimming, so two spaces count as empty.
  EXPECT_EQ(sets.apply_proxy_settings(network("manual", "  ")).error(), "自定义代理地址不能为空");
  EXPECT_EQ(sets.apply_proxy_settings(network("manual", "socks5://127.0.0.1")).error(), "代理地址缺少端口");
  // Three refused calls in a row leave the very same set in place, so a bad setting cannot cut off
  // clients that already work.
  EXPECT_EQ(sets.current(), before);
  ASSERT_TRUE(sets.apply_proxy_settings(network(" auto ")));
  EXPECT_EQ(sets.current(), before);  // same mode: nothing rebuilt
}

TEST(HttpClientSets, ApplyAndRefreshFollowTheDebounceWindow) {
  core::ManualClock clock;
  HttpClientSets sets(clock);
  log::Capture capture;
  ASSERT_TRUE(sets.apply_proxy_settings(network("manual", "http://127.0.0.1:3128")));
  const auto applied = sets.current();
  // Applying a changed mode reports the old and the new mode in one line, and the refresh happens
  // as part of it.
  EXPECT_TRUE(logged(capture, "[HTTP] Proxy mode applied previous_mode=auto mode=manual clients_refreshed=true"));

  // The same mode with the same URL still succeeds, but it skips the rebuild and leaves the set's
  // pointer unchanged.
  ASSERT_TRUE(sets.apply_proxy_settings(network("manual", "http://127.0.0.1:3128")));
  EXPECT_EQ(sets.current(), applied);
  EXPECT_TRUE(logged(capture, "[HTTP] Proxy mode unchanged; skipping apply: manual"));

  // The window is counted from the apply call above: 1500 ms have passed, less than the 2000 ms
  // debounce, so an unforced refresh is turned down.
  clock.advance(1500ms);
  EXPECT_FALSE(sets.refresh_all_http_clients(false, "requested"));
  EXPECT_TRUE(logged(capture,
                     "[HTTP] All clients refresh skipped role=system reason=requested mode=manual elapsed_ms=1500 "
                     "debounce_ms=2000"));
  // Force ignores the window. The clock still stands at 1500 ms after the apply, yet the clients
  // are replaced.
  EXPECT_TRUE(sets.refresh_all_http_clients(true, "volcengine_ws_retry"));
  EXPECT_NE(sets.current(), applied);
  EXPECT_TRUE(logged(capture, "[HTTP] All clients refreshed mode=manual force=true reason=volcengine_ws_retry"));

  clock.advance(2s);
  ASSERT_TRUE(sets.apply_proxy_settings(network("manual", "http://127.0.0.1:3129")));  // another URL: rebuilt
  EXPECT_EQ(std::get<ProxyUrl>(sets.current()->system->options().proxy).url, "http://127.0.0.1:3129");
}

TEST(HttpClientSets, TransportErrorsRebuildOnlyTheProvidersClientInAutoMode) {
  core::ManualClock clock;
  HttpClientSets sets(clock);
  auto before = sets.current();
  // In auto mode deepseek uses the no_proxy client, so only that one is replaced; the new set
  // carries the old system client over.
  EXPECT_TRUE(sets.refresh_http_client_for_provider("deepseek"));
  auto after = sets.current();
  EXPECT_EQ(after->system, before->system);
  EXPECT_NE(after->no_proxy, before->no_proxy);
  // The debounce belongs to the client, not to the provider: qwen has asked for nothing yet, but
  // it shares the client that deepseek just had rebuilt.
  EXPECT_FALSE(sets.refresh_http_client_for_provider("qwen"));  // within 2 s of its own rebuild

  // No time has passed, yet this succeeds, because the system client keeps a window of its own.
  EXPECT_TRUE(sets.refresh_http_client_for_provider("openai"));
  EXPECT_EQ(sets.current()->no_proxy, after->no_proxy);
  EXPECT_NE(sets.current()->system, after->system);

  // The two 3 s steps put more than one debounce window both before and after the mode change, so
  // neither the earlier rebuilds nor the apply itself can block the refresh below.
  clock.advance(3s);
  ASSERT_TRUE(sets.apply_proxy_settings(network("none")));
  clock.advance(3s);
  before = sets.current();
  EXPECT_TRUE(sets.refresh_http_client_for_provider("deepseek"));  // outside auto: both
  EXPECT_NE(sets.current()->system, before->system);
  EXPECT_NE(sets.current()->no_proxy, before->no_proxy);
  // Outside auto mode the rebuild of both clients also closes the window for both, so openai is
  // refused right after deepseek's refresh.
  EXPECT_FALSE(sets.refresh_http_client_for_provider("openai"));
}

TEST(Warmup, TableSpacesAttemptsAndRestsAfterSuccess) {
  // A key is taken by try_begin_warmup and given back by finish_warmup. The result passed to
  // finish decides the rest that follows: 15 s after a failure, 60 s after a success.
  core::ManualClock clock;
  WarmupTable table(clock);
  EXPECT_TRUE(table.try_begin_warmup("ai:openai:https://a"));
  EXPECT_FALSE(table.try_begin_warmup("ai:openai:https://a"));  // in flight
  EXPECT_TRUE(table.try_begin_warmup("ai:openai:https://b"));   // another endpoint, another key
  table.finish_warmup("ai:openai:https://a", false);
  clock.advance(14900ms);
  EXPECT_FALSE(table.try_begin_warmup("ai:openai:https://a"));  // 14 whole seconds
  // 14900 ms plus 100 ms makes exactly 15 s, and the limit itself is already enough to begin
  // again.
  clock.advance(100ms);
  EXPECT_TRUE(table.try_begin_warmup("ai:openai:https://a"));
  table.finish_warmup("ai:openai:https://a", true);
  clock.advance(59900ms);
  EXPECT_FALSE(table.try_begin_warmup("ai:openai:https://a"));  // 59.9 s after a success
  clock.advance(100ms);
  EXPECT_TRUE(table.try_begin_warmup("ai:openai:https://a"));
}

TEST(Warmup, SendsOneHeadAndCountsAnyAnswerAsSuccess) {
  test::HttpTestServer server;
  // A 404 still proves that the connection was made, which is all a warmup is for, so it is logged
  // as a success below.
  server.on("HEAD", "/v1", test::HttpReply{.status = 404});
  core::runtime::Runtime runtime(testing::two_workers());
  core::ManualClock clock;
  HttpClientSets sets(clock);
  WarmupTable table(clock);
  log::Capture capture;
  auto warm = [&] { return warm_up_ai_connection(server.url("/v1"), "deepseek", table, sets); };
  testing::run_task(runtime, warm);
  // 5 s is well inside the 60 s rest after a success, so the second run logs a skip and sends
  // nothing; the server must have seen one request.
  clock.advance(5s);
  testing::run_task(runtime, warm);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "HEAD");
  EXPECT_EQ(server.requests()[0].target, "/v1");
  EXPECT_EQ(server.requests()[0].header("X-App-Version"), "0.7.8");
  EXPECT_THAT(capture.messages(), Contains("[AI] Connection warmup provider=deepseek http_route=auto_direct success=true"));
  EXPECT_THAT(capture.messages(), Contains("[AI] Connection warmup skipped provider=deepseek http_route=auto_direct"));
}

TEST(Warmup, AHeadThatTimesOutIsAFailureAndMayBeRetriedLater) {
  test::HttpTestServer server;
  // The server holds the reply back from the start. Nothing advances the manual clock during the
  // run, so the timeout that ends the wait has to come from real time.
  server.on("HEAD", "/v1", test::HttpReply{.status = 200, .hold_at = 0});
  core::runtime::Runtime runtime(testing::two_workers());
  core::ManualClock clock;
  HttpClientSets sets(clock);
  WarmupTable table(clock);
  log::Capture capture;
  testing::run_task(runtime, [&] { return warm_up_ai_connection(server.url("/v1"), "openai", table, sets); });
  EXPECT_THAT(capture.messages(), Contains("[AI] Connection warmup provider=openai http_route=auto_system success=false"));
  // 16 s is past the 15 s rest after a failure but far short of the 60 s after a success.
  clock.advance(16s);
  EXPECT_TRUE(table.try_begin_warmup("ai:openai:" + server.url("/v1")));
}

}  // namespace
}  // namespace orvane::net
