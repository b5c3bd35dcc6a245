/*
 * Drives the WeChat sign-in commands through app.invoke against a fake account service that
 * answers each route from a queue of scripted replies. A full login asks for the authorize
 * address, polls with the state it returned, then trades the code for a token and uses that token
 * to fetch the profile. The tests check the command's answer, the requests the service received,
 * the session in memory and on disk, and the log lines. Replies are taken in the order they were
 * queued, so an extra or missing request would shift every later answer on that route.
 */
#include <gmock/gmock.h>

#include "account/account_request.h"
#include "account_fixture.h"
#include "config/sections/network_settings.h"
#include "net/http_client_set.h"

namespace orvane::account {
namespace {

using nlohmann::json;
using test::AccountRoute;
using test::HttpReply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class WechatLogin : public test::AccountTest {
 protected:
  // The page's order: the authorize address, polls until "completed", then the code.
  Result<json> sign_in(std::size_t expected_pending) {
    // A failed step is returned unchanged, so the caller sees the error of the step that broke.
    auto authorize = app.invoke("wechat_get_authorize_url");
    if (!authorize) return authorize;
    std::size_t pending = 0;
    // The loop has no limit of its own. It ends when a poll fails or when a status other than
    // "pending" arrives, so the scripted replies must lead to one of these.
    for (;;) {
      auto poll = app.invoke("wechat_poll_login", {{"state", (*authorize)["state"]}});
      if (!poll) return poll;
      if ((*poll)["status"] != "pending") {
        // EXPECT and not ASSERT, because a fatal assertion returns void and cannot be used in a
        // function that returns a Result.
        EXPECT_EQ(pending, expected_pending);
        return app.invoke("login_with_wechat_code", {{"code", (*poll)["code"]}});
      }
      ++pending;
    }
  }

  // A session lives in three places: the token in memory, the stored token, and the user record in
  // the config file. A login that failed must leave nothing in any of them.
  void expect_signed_out() {
    EXPECT_FALSE(state->auth_token->has_value());
    EXPECT_EQ(stored_token(), std::nullopt);
    EXPECT_TRUE(config_on_disk()["auth"].is_null());
  }
};

TEST_F(WechatLogin, AScannedCodeSignsInAndTheProfileTravelsWithTheSessionToken) {
  service.script_wechat_login("tok-1", "42", "小明", /*pending_polls=*/2);

  // Comparing the raw text pins the key order, url before state, which a parsed json comparison
  // would ignore. This call also makes the first of the two authorize requests counted in the log
  // below; sign_in makes the second.
  EXPECT_EQ(app.invoke_text("wechat_get_authorize_url").value(),
            R"({"url":"https://open.weixin.qq.com/connect/qrconnect?appid=wx1","state":"state-1"})");
  auto signed_in = sign_in(2);
  ASSERT_TRUE(signed_in) << signed_in.error();
  EXPECT_EQ(*signed_in, json::parse(R"({"user":{"id":"42","displayName":"小明","avatarUrl":null}})"));

  EXPECT_EQ(state->auth_token->get(), "tok-1");
  EXPECT_EQ(stored_token(), "tok-1");
  // The comparison is exact, so the config entry holds the user alone and the token is kept out of
  // it.
  EXPECT_EQ(config_on_disk()["auth"], json::parse(R"({"user":{"id":"42","displayName":"小明","avatarUrl":null}})"));

  const auto exchange = service.requests(AccountRoute::wechat_exchange);
  ASSERT_EQ(exchange.size(), 1u);
  EXPECT_EQ(exchange[0].body, R"({"code":"code-1"})");
  EXPECT_EQ(exchange[0].header("Content-Type"), "application/json");
  // The exchange is what yields the token, so there is nothing to put in this header yet.
  EXPECT_EQ(exchange[0].header("Authorization"), "");
  const auto polls = service.requests(AccountRoute::wechat_poll);
  // Two pending answers and the completed one.
  ASSERT_EQ(polls.size(), 3u);
  EXPECT_EQ(polls[0].target, "/auth/wechat/poll?state=state-1");
  EXPECT_EQ(service.requests(AccountRoute::wechat_authorize)[0].target, "/auth/wechat/authorize?type=pc&format=json");
  EXPECT_EQ(service.requests(AccountRoute::wechat_authorize)[0].header("Accept"), "application/json");

  // The profile asked for later carries the session's token.
  EXPECT_EQ(app.invoke("fetch_user_profile").value(),
            json::parse(R"({"id":"42","displayName":"小明","avatarUrl":null})"));
  const auto profile = service.requests(AccountRoute::me);
  // One request is made by the login itself, with the token it has just received, and one by
  // fetch_user_profile.
  ASSERT_EQ(profile.size(), 2u);
  EXPECT_EQ(profile[0].header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(profile[1].header("Authorization"), "Bearer tok-1");

  // The identity link runs on its own after the login, done whenever its
  // request is; its lines are its own tests'.
  auto login_lines = auth_lines();
  std::erase_if(login_lines, [](const std::string& line) { return line.starts_with("[Auth] Identity link"); });
  // The order shows the login's steps: the profile is fetched before success is logged. The polls
  // add no lines, and the last entry belongs to the separate fetch_user_profile call.
  EXPECT_THAT(login_lines, ElementsAre("[Auth] Requesting WeChat authorize URL", "[Auth] WeChat authorize URL obtained",
                                        "[Auth] Requesting WeChat authorize URL", "[Auth] WeChat authorize URL obtained",
                                        "[Auth] Exchanging auth code for token", "[Auth] Token obtained for user: 42",
                                        "[Auth] Fetched user profile: 42", "[Auth] Login successful for user: 42",
                                        "[Auth] Fetched user profile: 42"));
  // Goes over the whole log, including the identity link lines that were removed from login_lines.
  for (const auto& line : log.messages()) EXPECT_THAT(line, ::testing::Not(HasSubstr("tok-1")));
}

TEST_F(WechatLogin, PollAnswersAreRecordsWhateverTheirStatus) {
  struct Case {
    const char* name;
    HttpReply reply;
    Result<std::string> answer;
  };
  const std::string try_later = "轮询登录状态失败，请稍后重试";
  // A 404 with a readable record is an answer, not a failure. Absent fields come back as null, the
  // user is cut down to its id, and an array is read by position as status, code, user, error. A
  // repeated key, a missing or null status, or anything after the first value makes the whole poll
  // fail.
  const Case cases[] = {
      {"not found", HttpReply::json(R"({"status":"not_found"})", 404),
       R"({"status":"not_found","code":null,"user":null,"error":null})"},
      {"completed with a user", HttpReply::json(R"({"status":"completed","code":"c","user":{"id":"42","name":"x"}})"),
       R"({"status":"completed","code":"c","user":{"id":"42"},"error":null})"},
      {"positional", HttpReply::json(R"(["failed",null,null,"code_exchange_failed"])"),
       R"({"status":"failed","code":null,"user":null,"error":"code_exchange_failed"})"},
      {"a key twice", HttpReply::json(R"({"status":"pending","status":"completed"})"), fail(try_later)},
      {"no status", HttpReply::json(R"({"code":"c"})"), fail(try_later)},
      {"status null", HttpReply::json(R"({"status":null})"), fail(try_later)},
      {"a second value", HttpReply::json(R"({"status":"pending"} {})"), fail(try_later)},
  };
  // All replies are queued before the first poll, so row N gets reply N only while each poll sends
  // exactly one request. The count after the loop confirms that an unreadable answer is not asked
  // for again.
  for (const auto& row : cases) service.on(AccountRoute::wechat_poll, row.reply);
  for (const auto& row : cases) {
    const auto answer = app.invoke_text("wechat_poll_login", {{"state", "s"}});
    // The "failed: " prefix keeps an error from comparing equal to a successful answer with the
    // same text.
    EXPECT_EQ(answer ? *answer : "failed: " + answer.error(), row.answer ? *row.answer : "failed: " + row.answer.error())
        << row.name;
  }
  EXPECT_EQ(service.requests(AccountRoute::wechat_poll).size(), std::size(cases));
  EXPECT_THAT(lines_starting("[Auth] Failed to parse poll result: HTTP 200 OK, error: duplicate field `status`"),
              ::testing::SizeIs(1));
}

TEST_F(WechatLogin, ABadGatewayPageFailsThePollAndLogsTheStatusWithItsPhrase) {
  // The HTML body cannot be read as a poll record, so this is reported as a parse failure that
  // carries the status. Only the start of the line is compared, which leaves the parser's own
  // wording open.
  service.on(AccountRoute::wechat_poll, HttpReply{.status = 502,
                                                  .headers = {{"Content-Type", "text/html"}},
                                                  .body = "<html><body>502 Bad Gateway</body></html>"});
  EXPECT_EQ(app.invoke("wechat_poll_login", {{"state", "s"}}).error(), "轮询登录状态失败，请稍后重试");
  EXPECT_THAT(auth_lines(), ElementsAre(StartsWith("[Auth] Failed to parse poll result: HTTP 502 Bad Gateway, error: ")));
}

TEST_F(WechatLogin, TheStateTravelsAsOneEncodedValue) {
  service.on(AccountRoute::wechat_poll, HttpReply::json(R"({"status":"pending"})"));
  ASSERT_TRUE(app.invoke("wechat_poll_login", {{"state", "a&b#c\nd"}}));
  ASSERT_TRUE(app.invoke("wechat_poll_login", {{"state", ""}}));
  const auto polls = service.requests(AccountRoute::wechat_poll);
  ASSERT_EQ(polls.size(), 2u);
  // Left unencoded, "&" would start another query parameter and "#" would end the query. They
  // travel as %26 and %23, and the newline as %0A.
  EXPECT_EQ(polls[0].target, "/auth/wechat/poll?state=a%26b%23c%0Ad");
  // An empty state is still sent, as a parameter with no value.
  EXPECT_EQ(polls[1].target, "/auth/wechat/poll?state=");
  EXPECT_THAT(auth_lines(), IsEmpty());  // a poll that went through logs nothing above TRACE
}

TEST_F(WechatLogin, AuthorizeRefusalsAndUnreadableAnswers) {
  // Taken in this order by the three calls below: a record without its state, a server error, and
  // a good record whose extra field is dropped from the answer.
  service.on(AccountRoute::wechat_authorize, HttpReply::json(R"({"url":"u"})"));
  service.on(AccountRoute::wechat_authorize, HttpReply::text("upstream down\nretry later", 500));
  service.on(AccountRoute::wechat_authorize, HttpReply::json(R"({"url":"u","state":"s","expiresInSeconds":600})"));
  EXPECT_EQ(app.invoke("wechat_get_authorize_url").error(), "获取授权链接失败，请稍后重试");
  EXPECT_EQ(app.invoke("wechat_get_authorize_url").error(), "获取授权链接失败，请稍后重试");
  EXPECT_EQ(app.invoke_text("wechat_get_authorize_url").value(), R"({"url":"u","state":"s"})");

  // One request per call: a 500 is an answer from the service and is not retried, unlike the reset
  // connection tested further down.
  EXPECT_EQ(service.requests(AccountRoute::wechat_authorize).size(), 3u);
  const auto lines = auth_lines();
  // Each call logs a line when it starts and one for its outcome, so the outcomes sit at indexes
  // 1, 3 and 5.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_THAT(lines[1], StartsWith("[Auth] Failed to parse authorize URL response: missing field `state`"));
  EXPECT_EQ(lines[3], "[Auth] Authorize URL request failed: status=500 Internal Server Error, body=upstream down\nretry later");
}

TEST_F(WechatLogin, ExchangeFailuresLeaveTheSessionAsItWas) {
  struct Case {
    const char* name;
    HttpReply exchange;
    HttpReply profile;
    std::string message;
    // 0 when the exchange fails, since there is then no usable token to ask for a profile with.
    std::size_t profile_requests;
  };
  const HttpReply good_exchange = HttpReply::json(R"({"token":"tok-9","user":{"id":"42"}})");
  const HttpReply good_profile = HttpReply::json(R"({"user":{"id":"42","displayName":"x"}})");
  // The first three rows break the exchange, the other four break the profile after a good
  // exchange. A 401 on the profile gives the code AUTH_EXPIRED even though its body is well
  // formed; the other profile failures give a message for the user.
  const Case cases[] = {
      {"refused", HttpReply::json(R"({"error":"invalid_code"})", 401), good_profile, "登录失败，请稍后重试", 0},
      {"user without id", HttpReply::json(R"({"token":"tok-9","user":{}})"), good_profile, "登录失败，请稍后重试", 0},
      {"token not a string", HttpReply::json(R"({"token":7,"user":{"id":"42"}})"), good_profile,
       "登录失败，请稍后重试", 0},
      {"profile expired", good_exchange, HttpReply::json(R"({"user":{"id":"42"}})", 401), "AUTH_EXPIRED", 1},
      {"profile forbidden", good_exchange, HttpReply::text("nope", 403), "获取用户信息失败，请稍后重试", 1},
      {"profile id a number", good_exchange, HttpReply::json(R"({"user":{"id":42}})"), "获取用户信息失败，请稍后重试", 1},
      {"profile empty", good_exchange, HttpReply::json(""), "获取用户信息失败，请稍后重试", 1},
  };
  for (const auto& row : cases) {
    // A new service for each row starts its request counts at zero. It also discards the profile
    // reply that the first three rows never use, which would otherwise answer a later row.
    test::FakeAccountService fresh;
    // Declared after fresh, so it is destroyed first and the override ends before the service it
    // points to is gone.
    account::ScopedAccountServiceOverride pointed({fresh.base_url(), ""});
    fresh.on(AccountRoute::wechat_exchange, row.exchange);
    fresh.on(AccountRoute::me, row.profile);
    EXPECT_EQ(app.invoke("login_with_wechat_code", {{"code", "c"}}).error(), row.message) << row.name;
    EXPECT_EQ(fresh.requests(AccountRoute::wechat_exchange).size(), 1u) << row.name;
    EXPECT_EQ(fresh.requests(AccountRoute::me).size(), row.profile_requests) << row.name;
    // For the profile rows this means that tok-9, though validly issued, was not kept.
    expect_signed_out();
  }
  EXPECT_THAT(lines_starting("[Auth] Token exchange failed: status=401 Unauthorized, body={\"error\":\"invalid_code\"}"),
              ::testing::SizeIs(1));
  EXPECT_THAT(lines_starting("[Auth] Profile fetch failed: status=403 Forbidden, body=nope"), ::testing::SizeIs(1));
}

TEST_F(WechatLogin, AnEmptyCodeIsSentAsIs) {
  service.on(AccountRoute::wechat_exchange, HttpReply::json("{}", 400));
  (void)app.invoke("login_with_wechat_code", {{"code", ""}});
  EXPECT_EQ(service.requests(AccountRoute::wechat_exchange).at(0).body, R"({"code":""})");
  // An empty code is a value and is sent, while an absent one is refused with an error that names
  // both the key and the command.
  EXPECT_EQ(app.invoke("login_with_wechat_code").error(),
            "invalid args `code` for command `login_with_wechat_code`: command login_with_wechat_code missing required key code");
}

TEST_F(WechatLogin, AResetConnectionIsRetriedOnceOnARefreshedClient) {
  // Pins the proxy mode, because the retry line checked below reports it together with the route.
  ASSERT_TRUE(net::apply_proxy_settings(config::NetworkSettings{.proxy_mode = "none", .proxy_url = std::nullopt}));
  service.on(AccountRoute::wechat_authorize, HttpReply::connection_reset());
  service.on(AccountRoute::wechat_authorize, HttpReply::json(R"({"url":"u","state":"s"})"));
  const auto answer = app.invoke("wechat_get_authorize_url");
  // Put back before the answer is asserted, since a fatal failure there would return and leave the
  // setting to later tests.
  ASSERT_TRUE(net::apply_proxy_settings(std::nullopt));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(service.requests(AccountRoute::wechat_authorize).size(), 2u);
  const auto retries = lines_starting("[WechatAuthorize] transport_retry ");
  ASSERT_EQ(retries.size(), 1u);
  EXPECT_THAT(retries[0], HasSubstr("provider=orvane_api proxy_mode=none http_route=direct refreshed_client="));
  // The failure line for this route starts this way, so a retry that succeeds must not log one.
  EXPECT_THAT(lines_starting("[Auth] Authorize URL"), IsEmpty());
}

TEST_F(WechatLogin, AnUnreachableServiceIsTriedTwiceAndItsAddressStaysOutOfTheLog) {
  // A loopback port where no server is expected, so that both attempts fail to connect.
  account::ScopedAccountServiceOverride closed({"http://127.0.0.1:1", ""});
  // A transport failure asks the user to check the network, whereas an unreadable answer only says
  // to try again later.
  EXPECT_EQ(app.invoke("wechat_poll_login", {{"state", "secret-state"}}).error(), "轮询登录状态失败，请检查网络后重试");
  const auto retry = lines_starting("[WechatPoll] transport_retry ");
  const auto failed = lines_starting("[Auth] Login poll retry network error: ");
  ASSERT_EQ(retry.size(), 1u);
  ASSERT_EQ(failed.size(), 1u);
  // Both the retry line and the final error are checked, as either could quote the request address
  // with the state in its query.
  for (const auto& line : {retry[0], failed[0]}) {
    EXPECT_THAT(line, ::testing::Not(HasSubstr("secret-state")));
    EXPECT_THAT(line, ::testing::Not(HasSubstr("http://")));
  }
}

TEST(AccountErrorText, AddressesInTheTransportsWordsAreMasked) {
  // The address in the message differs from the error's own, so masking cannot work by searching
  // for the request's address alone.
  const net::HttpError error{net::HttpErrorKind::connect, "https://account.example/auth/wechat/poll?state=s",
                             "proxy refused https://account.example/auth/me"};
  EXPECT_EQ(account_error_text(error), "error trying to connect: proxy refused ***");
}

}  // namespace
}  // namespace orvane::account
