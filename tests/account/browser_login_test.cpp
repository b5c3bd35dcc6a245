/*
 * Drives the browser login commands through the fake application against a scripted account
 * service: asking for the sign-in URL, polling its state and exchanging the hand-off code for a
 * session. Replies are queued per route before the commands run and are used up in order, so table
 * rows and requests must stay in step. The fixture tests check what a command answers as well as
 * what reached the service and the log. The URL builder is also tested alone, without the
 * application.
 */
#include <gmock/gmock.h>

#include "account/browser_login.h"
#include "account_fixture.h"

namespace orvane::account {
namespace {

using nlohmann::json;
using test::AccountRoute;
using test::HttpReply;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Has both a query and a fragment, so adding the state must respect each of them.
constexpr std::string_view kPage = "https://login.example/desktop?lang=zh&x=1#top";
// The general answer to a malformed reply or an unforeseen status. A failed connection and a
// recognised refusal such as invalid_code have texts of their own.
const std::string kTryLater = "登录失败，请稍后重试";

class BrowserLogin : public test::AccountTest {
 protected:
  // This edition's build has no page; a build of the other edition has one.
  void offer_browser_login(std::string page = std::string(kPage)) {
    // emplace destroys an earlier override before it builds the next, so repeated calls replace
    // the page instead of stacking overrides.
    offered.emplace(account::AccountService{service.base_url(), "", std::move(page)});
  }
  // As a member of the derived fixture it is destroyed before the base's own override, so the
  // nested overrides come off in reverse order.
  std::optional<account::ScopedAccountServiceOverride> offered;
};

TEST_F(BrowserLogin, ThisEditionOffersNoBrowserLogin) {
  // A page of nothing but white space counts as no page. The command must then fail before it
  // sends a request or logs an [Auth] line.
  for (const char* page : {"", " \t"}) {
    offer_browser_login(page);
    EXPECT_EQ(app.invoke("google_get_authorize_url").error(), "Google 登录仅支持 Kestova 海外版");
  }
  EXPECT_THAT(service.requests(), IsEmpty());
  EXPECT_THAT(auth_lines(), IsEmpty());
}

TEST(BrowserLoginUrl, TheStateFollowsThePagesOwnPairsAndTheFragmentStaysLast) {
  // The state is form-encoded: the space becomes "+" and "&" becomes "%26", so it cannot break
  // into a second pair. It is joined with "&" after an existing query and with "?" where there is
  // none.
  EXPECT_EQ(build_browser_login_url(kPage, "a b&c").value(),
            "https://login.example/desktop?lang=zh&x=1&state=a+b%26c#top");
  EXPECT_EQ(build_browser_login_url("https://login.example/p", "s").value(), "https://login.example/p?state=s");
  // An address without a scheme is refused as a configuration error.
  EXPECT_EQ(build_browser_login_url("login.example/p", "s").error(), "无效的登录回调配置");
}

TEST_F(BrowserLogin, StartAnswers) {
  offer_browser_login();
  struct Case {
    const char* name;
    HttpReply reply;
    Result<std::string> answer;
  };
  // The lifetime may be left out and is not part of the answer, yet a bad one, -1 or 1.5, fails
  // the whole reply. The state "s 1" comes back unchanged in its own field and as "s+1" inside the
  // URL. The array row gives the fields by position.
  const Case cases[] = {
      {"with its lifetime", HttpReply::json(R"({"state":"s 1","expiresInSeconds":600})"),
       R"({"url":"https://login.example/desktop?lang=zh&x=1&state=s+1#top","state":"s 1"})"},
      {"only the state", HttpReply::json(R"({"state":"s2"})"),
       R"({"url":"https://login.example/desktop?lang=zh&x=1&state=s2#top","state":"s2"})"},
      {"positional", HttpReply::json(R"(["s3"])"),
       R"({"url":"https://login.example/desktop?lang=zh&x=1&state=s3#top","state":"s3"})"},
      {"a negative lifetime", HttpReply::json(R"({"state":"s","expiresInSeconds":-1})"), fail(kTryLater)},
      {"a fractional lifetime", HttpReply::json(R"({"state":"s","expiresInSeconds":1.5})"), fail(kTryLater)},
      {"no state", HttpReply::json(R"({"expiresInSeconds":600})"), fail(kTryLater)},
      {"unavailable", HttpReply::text("maintenance", 503), fail(std::string("Google 登录暂不可用，请稍后重试"))},
  };
  // The whole queue is filled first; the loop below then sends one request per row, so each row
  // meets its own reply.
  for (const auto& row : cases) service.on(AccountRoute::desktop_start, row.reply);
  for (const auto& row : cases) {
    const auto answer = app.invoke_text("google_get_authorize_url");
    // Success and failure are folded into one string, with "failed: " marking an error, so a
    // single comparison covers both and prints readably.
    EXPECT_EQ(answer ? *answer : "failed: " + answer.error(), row.answer ? *row.answer : "failed: " + row.answer.error())
        << row.name;
  }
  const auto starts = service.requests(AccountRoute::desktop_start);
  ASSERT_EQ(starts.size(), std::size(cases));
  EXPECT_EQ(starts[0].header("Content-Type"), "application/json");
  // The request declares JSON but carries no body.
  EXPECT_EQ(starts[0].body, "");
  // The malformed replies fail too, but this line, with its status, belongs to the 503 alone.
  EXPECT_THAT(lines_starting("[Auth] Supabase desktop login start failed: "),
              ElementsAre("[Auth] Supabase desktop login start failed: status=503 Service Unavailable"));
  // One line for each of the three rows that yield a URL.
  EXPECT_THAT(lines_starting("[Auth] Google browser login URL prepared"), ::testing::SizeIs(3));
}

TEST_F(BrowserLogin, PollAnswers) {
  struct Case {
    const char* name;
    HttpReply reply;
    Result<std::string> answer;
  };
  // A 410 or 404 whose body carries a status is an answer, not a failure. The same 404 with plain
  // text fails at parsing, while the 500 fails on its status. Fields the server left out appear as
  // explicit nulls.
  const Case cases[] = {
      {"pending", HttpReply::json(R"({"status":"pending"})"),
       R"({"status":"pending","code":null,"user":null,"error":null})"},
      {"expired as 410", HttpReply::json(R"({"status":"expired"})", 410),
       R"({"status":"expired","code":null,"user":null,"error":null})"},
      {"not found as 404", HttpReply::json(R"({"status":"not_found"})", 404),
       R"({"status":"not_found","code":null,"user":null,"error":null})"},
      {"404 not JSON", HttpReply::text("Not Found", 404), fail(kTryLater)},
      {"500", HttpReply::text("upstream\ndown", 500), fail(kTryLater)},
  };
  for (const auto& row : cases) service.on(AccountRoute::desktop_poll, row.reply);
  for (const auto& row : cases) {
    const auto answer = app.invoke_text("google_poll_login", {{"state", "a b&c"}});
    EXPECT_EQ(answer ? *answer : "failed: " + answer.error(), row.answer ? *row.answer : "failed: " + row.answer.error())
        << row.name;
  }
  const auto polls = service.requests(AccountRoute::desktop_poll);
  ASSERT_EQ(polls.size(), std::size(cases));
  // The polled state gets the same encoding in the query as it does in the page's URL.
  EXPECT_EQ(polls[0].target, "/v1/auth/supabase/desktop/poll?state=a+b%26c");
  EXPECT_NE(polls[0].header("Accept"), "application/json");  // no header of its own
  EXPECT_THAT(lines_starting("[Auth] Failed to parse Supabase desktop poll result: "), ::testing::SizeIs(1));
  // The body is logged with its line break intact.
  EXPECT_THAT(lines_starting("[Auth] Supabase desktop login poll failed: "),
              ElementsAre("[Auth] Supabase desktop login poll failed: status=500 Internal Server Error, body=upstream\ndown"));
}

TEST_F(BrowserLogin, ATransportFailureIsNeverRetried) {
  offer_browser_login();
  service.on(AccountRoute::desktop_start, HttpReply::connection_reset());
  service.on(AccountRoute::desktop_poll, HttpReply::connection_reset());
  service.on(AccountRoute::desktop_exchange, HttpReply::connection_reset());
  const std::string network = "登录失败，请检查网络后重试";
  EXPECT_EQ(app.invoke("google_get_authorize_url").error(), network);
  EXPECT_EQ(app.invoke("google_poll_login", {{"state", "s"}}).error(), network);
  EXPECT_EQ(app.invoke("login_with_supabase_auth_code", {{"code", "c"}}).error(), network);
  // Three commands, three requests: a repeat on any route would raise the count.
  EXPECT_EQ(service.requests().size(), 3u);
  EXPECT_THAT(lines_starting("[Auth] Supabase desktop login start network error: "), ::testing::SizeIs(1));
  EXPECT_THAT(lines_starting("[Auth] Supabase desktop login poll network error: "), ::testing::SizeIs(1));
  EXPECT_THAT(lines_starting("[Auth] Supabase desktop code exchange network error: "), ::testing::SizeIs(1));
  EXPECT_THAT(lines_starting("["), ::testing::Each(::testing::Not(::testing::HasSubstr("transport_retry"))));
}

TEST_F(BrowserLogin, TheHandOffCodeExchange) {
  struct Case {
    const char* name;
    HttpReply reply;
    std::string message;
  };
  // The error code is matched exactly, so capitals fall back to the general message. The last two
  // rows carry a token but fail on the user: displayName and display_name name one field, so both
  // together are a duplicate, and a null name is not accepted.
  const Case refused[] = {
      {"expired code", HttpReply::json(R"({"error":"invalid_code"})", 400), "Google 登录已过期，请重新登录"},
      {"capitals", HttpReply::json(R"({"error":"INVALID_CODE"})", 400), kTryLater},
      {"empty body", HttpReply::text("", 400), kTryLater},
      {"not JSON", HttpReply::text("bad", 400), kTryLater},
      {"both spellings", HttpReply::json(R"({"token":"t","user":{"id":"1","displayName":"a","display_name":"b"}})"),
       kTryLater},
      {"null name", HttpReply::json(R"({"token":"t","user":{"id":"1","displayName":null}})"), kTryLater},
  };
  for (const auto& row : refused) service.on(AccountRoute::desktop_exchange, row.reply);
  // Queued behind the six refusals, so the seventh exchange succeeds. It uses the display_name
  // spelling, which must work on its own.
  service.on(AccountRoute::desktop_exchange, HttpReply::json(R"({"token":"tok-h","user":{"id":"h-1","display_name":"Ada"}})"));
  // Nothing below calls for this request directly; signing in sends it, so its reply has to be
  // ready beforehand.
  service.on(AccountRoute::identity_link, HttpReply{.status = 204});
  for (const auto& row : refused) {
    EXPECT_EQ(app.invoke("login_with_supabase_auth_code", {{"code", "c"}}).error(), row.message) << row.name;
    // A refused exchange must leave nobody signed in, even where the reply held a token.
    EXPECT_FALSE(state->auth_token->has_value()) << row.name;
  }
  // The four 400 replies, in order. The code is logged as received, and a body that is empty or
  // not JSON leaves it blank.
  EXPECT_THAT(lines_starting("[Auth] Supabase desktop code exchange failed: "),
              ElementsAre("[Auth] Supabase desktop code exchange failed: status=400 Bad Request, error_code=invalid_code",
                          "[Auth] Supabase desktop code exchange failed: status=400 Bad Request, error_code=INVALID_CODE",
                          "[Auth] Supabase desktop code exchange failed: status=400 Bad Request, error_code=",
                          "[Auth] Supabase desktop code exchange failed: status=400 Bad Request, error_code="));
  EXPECT_THAT(lines_starting("[Auth] Failed to parse Supabase desktop exchange response: "),
              ElementsAre(StartsWith("[Auth] Failed to parse Supabase desktop exchange response: duplicate field `displayName`"),
                          StartsWith("[Auth] Failed to parse Supabase desktop exchange response: invalid type: null")));

  // An empty code is not refused locally: it is sent as it stands, which the recorded body below
  // confirms.
  auto signed_in = app.invoke("login_with_supabase_auth_code", {{"code", ""}});
  ASSERT_TRUE(signed_in) << signed_in.error();
  // The answer uses displayName whichever spelling came in, and a missing avatar becomes null.
  EXPECT_EQ(*signed_in, json::parse(R"({"user":{"id":"h-1","displayName":"Ada","avatarUrl":null}})"));
  EXPECT_EQ(state->auth_token->get(), "tok-h");
  EXPECT_EQ(config_on_disk()["auth"]["user"]["avatarUrl"], nullptr);
  EXPECT_EQ(service.requests(AccountRoute::desktop_exchange).back().body, R"({"code":""})");
  // The link request may still be outstanding when the command answers, so the runtime is driven
  // until it arrives; indexing the list sooner could find it empty.
  app.runtime.drive_until([&] { return !service.requests(AccountRoute::identity_link).empty(); });
  EXPECT_EQ(json::parse(service.requests(AccountRoute::identity_link)[0].body)["source"],
            "desktop_login_google_browser_handoff");
}

}  // namespace
}  // namespace orvane::account
