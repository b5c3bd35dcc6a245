/*
 * Covers sign-in by callback link from the raw argument to the finished session. Links are picked
 * out of a command line by prefix, checked and reduced to an access token, and that token is
 * exchanged at the account service for a login token and user. The first tests call the filter and
 * the parser directly, while the later ones go through the app's commands with scripted replies,
 * which the service uses up in order. Links from the app's own start arguments and from a second
 * launch take different ways to the page, and both are followed here.
 */
#include <gmock/gmock.h>

#include "account/login_callback.h"
#include "account_fixture.h"
#include "app/shell/second_instance.h"

namespace orvane::account {
namespace {

using nlohmann::json;
using test::AccountRoute;
using test::HttpReply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Its state is the default expectation of exchange() below, so a plain exchange(kLink) passes the
// state check.
constexpr std::string_view kLink = "app.kestova.desktop://auth/callback?state=s1#access_token=at-secret-1";

// A plain comparison of the beginning, case included. Of the eight arguments four remain:
// callbackx passes because only its start is compared, the upper-case link does not, and the
// repeated link is kept twice, in order.
TEST(LoginCallbackFilter, OnlyTheExactPrefixCounts) {
  EXPECT_EQ(filter_auth_callback_urls({"/usr/bin/orvane", "app.kestova.desktop://auth/callback",
                                       "app.kestova.desktop://auth/callbackx", "APP.KESTOVA.DESKTOP://auth/callback?a",
                                       "app.kestova.desktop://auth/callback?state=b", "--autostart",
                                       "orvane://auth/callback", "app.kestova.desktop://auth/callback"}),
            (std::vector<std::string>{"app.kestova.desktop://auth/callback", "app.kestova.desktop://auth/callbackx",
                                      "app.kestova.desktop://auth/callback?state=b",
                                      "app.kestova.desktop://auth/callback"}));
}

// The rows follow the order of the checks: form of the link, then state, then the provider's
// error, then the token. A link with several faults gets the message of the first, so state=s1
// with both an error and a token is a failed login.
TEST(LoginCallbackParse, TheLinkIsCheckedBeforeItsTokenIsTaken) {
  struct Case {
    const char* url;
    const char* expected_state;
    Result<std::string> result;
  };
  const std::string invalid = "无效的登录回调";
  const std::string mismatch = "登录状态校验失败，请重新登录";
  const std::string no_token = "Google 登录回调缺少授权信息，请重试";
  // The scheme ignores case but the host does not: APP.Kestova.Desktop passes and AUTH fails, as
  // does a trailing slash. The state counts only in the query and the token only in the fragment.
  // An empty state is a mismatch even when the expected one is empty too, so a missing state can
  // never match.
  const Case cases[] = {
      {"app.kestova.desktop://auth/callback?state=s1#access_token=tok", "s1", "tok"},
      {"APP.Kestova.Desktop://auth/callback?state=s1#access_token=tok", "s1", "tok"},
      {"app.kestova.desktop://auth/callback/?state=s1#access_token=tok", "s1", fail(invalid)},
      {"app.kestova.desktop://AUTH/callback?state=s1#access_token=tok", "s1", fail(invalid)},
      {"other.app://auth/callback?state=s1#access_token=tok", "s1", fail(invalid)},
      {"not a url", "s1", fail(invalid)},
      {"app.kestova.desktop://auth/callback#state=s1&access_token=tok", "s1", fail(mismatch)},
      {"app.kestova.desktop://auth/callback?state=#access_token=tok", "", fail(mismatch)},
      {"app.kestova.desktop://auth/callback?state=s2#access_token=tok", "s1", fail(mismatch)},
      {"app.kestova.desktop://auth/callback?state=s1#error=access_denied&access_token=tok", "s1",
       fail(std::string("Google 登录失败，请重试"))},
      {"app.kestova.desktop://auth/callback?state=s1#error=+&access_token=tok", "s1", "tok"},
      {"app.kestova.desktop://auth/callback?state=s1&access_token=tok", "s1", fail(no_token)},
      {"app.kestova.desktop://auth/callback?state=s1#access_token=%20&access_token=second", "s1", "second"},
      {"app.kestova.desktop://auth/callback?state=a+b%26c#access_token=t%2Bk", "a b&c", "t+k"},
  };
  log::Capture log;
  for (const auto& row : cases) {
    // Values are decoded before they are judged: a+b%26c becomes "a b&c" and t%2Bk becomes "t+k".
    // Blank ones count as absent, so error=+ is no error, and access_token=%20 is passed over for
    // the following "second".
    const auto parsed = parse_login_callback_url(row.url, row.expected_state);
    // Value and error are turned into one text each, and the prefix keeps a token from being equal
    // to an error message of the same wording.
    EXPECT_EQ(parsed ? *parsed : "failed: " + parsed.error(), row.result ? *row.result : "failed: " + row.result.error())
        << row.url;
  }
  // Only the row with access_denied logs anything. The exact match also shows that no link or
  // token is written out.
  EXPECT_THAT(log.messages(), ElementsAre("[Auth] Supabase OAuth callback returned error: access_denied"));
}

class LoginCallback : public test::AccountTest {
 protected:
  Result<json> exchange(std::string_view link, std::string_view expected = "s1") {
    return app.invoke("login_with_supabase_callback", {{"callbackUrl", link}, {"expectedState", expected}});
  }
};

TEST_F(LoginCallback, TheExchangeCompletesTheLoginWithItsSource) {
  service.on(AccountRoute::supabase_exchange,
             HttpReply::json(R"({"token":"tok-g","user":{"id":"g-7","display_name":"Ada","avatar_url":"https://a/p.png"}})"));
  service.on(AccountRoute::identity_link, HttpReply{.status = 204});
  auto signed_in = exchange(kLink);
  ASSERT_TRUE(signed_in) << signed_in.error();
  EXPECT_EQ(*signed_in, json::parse(R"({"user":{"id":"g-7","displayName":"Ada","avatarUrl":"https://a/p.png"}})"));
  // The token has to be in both places: in memory for the requests of this run and in the store
  // for the next start.
  EXPECT_EQ(state->auth_token->get(), "tok-g");
  EXPECT_EQ(stored_token(), "tok-g");

  const auto sent = service.requests(AccountRoute::supabase_exchange);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"accessToken":"at-secret-1"})");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  // Nobody is signed in yet, so the access token in the body is the only credential sent.
  EXPECT_EQ(sent[0].header("Authorization"), "");
  // The identity link need not have been sent when the command answers, so the runtime is driven
  // until the service has seen it.
  app.runtime.drive_until([&] { return !service.requests(AccountRoute::identity_link).empty(); });
  EXPECT_EQ(json::parse(service.requests(AccountRoute::identity_link)[0].body)["source"], "desktop_login_google");
  // Holds for every line logged so far, including those of the identity link.
  for (const auto& line : log.messages()) {
    EXPECT_THAT(line, Not(HasSubstr("at-secret-1")));
    EXPECT_THAT(line, Not(HasSubstr("tok-g")));
  }
}

// The message follows the error code and not the HTTP status: 401 gives "expired" for
// invalid_token but the general message for INVALID_TOKEN, since codes are compared with case. A
// body without a readable code counts as an empty one.
TEST_F(LoginCallback, RefusalsByTheirErrorCode) {
  struct Case {
    HttpReply reply;
    std::string message;
    std::string error_code;
  };
  const std::string expired = "Google 登录已过期，请重新登录";
  const std::string unavailable = "Google 登录暂不可用，请稍后重试";
  const std::string try_later = "登录失败，请稍后重试";
  const Case cases[] = {
      {HttpReply::json(R"({"error":"invalid_token"})", 401), expired, "invalid_token"},
      {HttpReply::json(R"({"error":"invalid_response"})", 502), expired, "invalid_response"},
      {HttpReply::json(R"({"error":"auth_provider_not_enabled"})", 400), unavailable, "auth_provider_not_enabled"},
      {HttpReply::json(R"({"error":"supabase_auth_not_configured"})", 500), unavailable, "supabase_auth_not_configured"},
      {HttpReply::json(R"({"error":"INVALID_TOKEN"})", 401), try_later, "INVALID_TOKEN"},
      {HttpReply::json(R"({"error":"user_create_failed"})", 500), try_later, "user_create_failed"},
      {HttpReply::text("", 500), try_later, ""},
      {HttpReply::text("<html>oops</html>", 500), try_later, ""},
  };
  // All replies are queued first and then used one per exchange. A retry would take the next row's
  // reply and shift every message after it, so the loop depends on refusals being final.
  for (const auto& row : cases) service.on(AccountRoute::supabase_exchange, row.reply);
  for (const auto& row : cases) EXPECT_EQ(exchange(kLink).error(), row.message) << row.error_code;
  EXPECT_EQ(service.requests(AccountRoute::supabase_exchange).size(), std::size(cases));  // a refusal is never retried

  const auto lines = lines_starting("[Auth] Supabase token exchange failed: ");
  ASSERT_EQ(lines.size(), std::size(cases));
  EXPECT_EQ(lines[0], "[Auth] Supabase token exchange failed: status=401 Unauthorized, error_code=invalid_token");
  // Row 6 is the empty body: the line is still written, with nothing after error_code=.
  EXPECT_EQ(lines[6], "[Auth] Supabase token exchange failed: status=500 Internal Server Error, error_code=");
  EXPECT_FALSE(state->auth_token->has_value());
}

// A connection that breaks is tried again, unlike a refusal: one command makes two requests, the
// second of which succeeds.
TEST_F(LoginCallback, AResetIsRetriedOnceAndABadLinkSendsNothing) {
  service.on(AccountRoute::supabase_exchange, HttpReply::connection_reset());
  service.on(AccountRoute::supabase_exchange, HttpReply::json(R"({"token":"tok-g","user":{"id":"g-7"}})"));
  auto signed_in = exchange(kLink);
  ASSERT_TRUE(signed_in) << signed_in.error();
  // The reply has neither name nor picture. The name becomes an empty string and the picture null,
  // so the page finds both members in any case.
  EXPECT_EQ((*signed_in)["user"], json::parse(R"({"id":"g-7","displayName":"","avatarUrl":null})"));
  EXPECT_EQ(service.requests(AccountRoute::supabase_exchange).size(), 2u);
  EXPECT_THAT(lines_starting("[SupabaseAuthExchange] transport_retry "), ::testing::SizeIs(1));

  // The state is checked before anything is sent, so the count of requests stays at two.
  EXPECT_EQ(exchange(kLink, "other").error(), "登录状态校验失败，请重新登录");
  EXPECT_EQ(service.requests(AccountRoute::supabase_exchange).size(), 2u);
}

TEST_F(LoginCallback, ALinkThatWasTriedLeavesTheCurrentLinks) {
  // Needs an application of its own, because the link has to be among the arguments it was started
  // with.
  test::FakeApplication<platform::fake::FakeWindowSystem> started(
      std::make_shared<platform::fake::FakeWindowSystem>(), {.worker_threads = 0, .virtual_time = true}, {},
      {"/usr/bin/orvane", std::string(kLink)});
  started.windows->create_windows();
  // Shares the fixture's account state, so this application's commands reach the same scripted
  // service.
  started.states.state.manage(state);
  EXPECT_EQ(started.invoke("get_current_deep_link_urls"), json::array({kLink}));
  service.on(AccountRoute::supabase_exchange, HttpReply::json(R"({"error":"invalid_token"})", 401));
  // Even a refused attempt uses up the link: the list is empty afterwards, and a reload does not
  // send the same token again.
  EXPECT_FALSE(started.invoke("login_with_supabase_callback", {{"callbackUrl", kLink}, {"expectedState", "s1"}}));
  EXPECT_EQ(started.invoke("get_current_deep_link_urls"), json::array());
}

TEST_F(LoginCallback, ASecondLaunchAnnouncesItsCallbacksOnceInOneEvent) {
  const auto silent = [] { return std::optional<bool>(false); };
  // A launch without a callback link neither sends an event nor logs a line.
  app::shell::on_second_instance(app.handle, {"/usr/bin/orvane", "--autostart"}, silent);
  EXPECT_THAT(app.windows->delivered(), IsEmpty());
  EXPECT_THAT(lines_starting("[DeepLink]"), IsEmpty());

  const std::string first = "app.kestova.desktop://auth/callback?state=a#access_token=x";
  const std::string second = "app.kestova.desktop://auth/callback?state=b#access_token=y";
  app::shell::on_second_instance(app.handle, {"/usr/bin/orvane", first, second}, silent);
  // The launch may deliver other events as well, so only those with the link event's name are
  // counted.
  std::vector<platform::fake::DeliveredEvent> links;
  for (auto& event : app.windows->delivered()) {
    if (event.name == "deep-link://new-url") links.push_back(std::move(event));
  }
  // Two links make one event whose payload lists both in the order of the arguments. The log line
  // gives only their number, not the links with their tokens.
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(json::parse(links[0].payload_json), json::array({first, second}));
  EXPECT_THAT(lines_starting("[DeepLink]"),
              ElementsAre("[DeepLink] Forwarding 2 OAuth callback URL(s) from single-instance args"));
  EXPECT_EQ(app.invoke("get_current_deep_link_urls"), json::array());  // a token is not kept
}

}  // namespace
}  // namespace orvane::account
