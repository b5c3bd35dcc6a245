// http_request through the registry against the test kit's server on
// 127.0.0.1: what is sent, how answers are shaped, the limits, the checked
// redirects and the send-time address check, and the chat form's screening
// and one-shot approval. No request leaves the loopback address: refused
// targets are refused before any connection.
#include "agent_tools/http_request.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "agent/destructive_approval.h"
#include "agent/outbound_consent.h"
#include "agent_tools/tool_registry.h"
#include "core/runtime/runtime.h"
#include "net/http_client_set.h"
#include "support/http_test_server.h"
#include "support/runtime_options.h"

namespace orvane::agent {
namespace {

using json::Value;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using test::HttpReply;
using test::HttpTestServer;

// Names the tests resolve themselves; anything else does not resolve.
Result<std::vector<std::string>> test_resolver(const std::string& host) {
  if (host == "corp.example") return std::vector<std::string>{"203.0.113.7", "10.1.2.3"};
  if (host == "localhost") return std::vector<std::string>{"127.0.0.1"};
  return fail("no such host");
}

class HttpRequestTool : public ::testing::Test {
 protected:
  HttpRequestTool() {
    registry_.set_log_enabled(false);
    chat_registry_.set_log_enabled(false);
    CheckedWebRequestOptions options{.resolver = test_resolver, .timeout = std::chrono::milliseconds(1500)};
    registry_.register_agent_tool(make_http_request_tool(options));
    chat_registry_.register_agent_tool(make_chat_http_request_tool(options));
    install_destructive_approval_store(chat_context_->approval_store);
    // No proxy, whatever the machine's settings: a name that does not resolve is never sent on.
    EXPECT_TRUE(sets_.apply_proxy_settings(config::NetworkSettings{.proxy_mode = "none", .proxy_url = std::nullopt}));
  }
  ToolOutcome call(ToolRegistry& registry, Value arguments, std::shared_ptr<ToolContext> context) {
    return runtime_.spawn(registry.execute_registered_tool("http_request", std::move(arguments), std::move(context)))
        .join()
        .value();
  }
  ToolOutcome agent(Value arguments) { return call(registry_, std::move(arguments), std::make_shared<ToolContext>()); }
  // The body itself, before the registry fits the output to the model's budget.
  ToolOutcome body_only(Value arguments) {
    CheckedWebRequestOptions options{.resolver = test_resolver};
    return runtime_.spawn(run_http_request_tool(std::move(arguments), std::make_shared<ToolContext>(), true, options))
        .join()
        .value();
  }
  ToolOutcome chat(Value arguments) { return call(chat_registry_, std::move(arguments), chat_context_); }

  net::HttpClientSets sets_;
  net::ScopedHttpClientSets scoped_sets_{sets_};
  HttpTestServer server_;
  core::runtime::Runtime runtime_{test::two_workers()};
  ToolRegistry registry_, chat_registry_;
  std::shared_ptr<ToolContext> chat_context_ = std::make_shared<ToolContext>();
};

TEST_F(HttpRequestTool, SendsMethodHeadersAndBody) {
  server_.on("POST", "/echo", HttpReply::text("ok"));
  auto result = agent({{"url", server_.url("/echo")},
                       {"method", "post"},
                       {"headers", {{"X-Trace", "t1"}, {"User-Agent", "mine/2"}, {"X-Skipped", 5}}},
                       {"body", R"({"q":1})"}});
  ASSERT_TRUE(result) << result.error();
  const auto sent = server_.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.body, R"({"q":1})");
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(sent.header("X-Trace"), "t1");
  EXPECT_EQ(sent.header("X-Skipped"), "");
  EXPECT_FALSE(sent.header("X-App-Version").empty());  // the client's default headers go too
  std::vector<std::string> agents;
  for (const auto& header : sent.headers)
    if (header.name == "User-Agent") agents.push_back(header.value);
  EXPECT_THAT(agents, ::testing::ElementsAre("Orvane-Agent/1.0", "mine/2"));
  EXPECT_EQ(result->output, "HTTP POST " + server_.url("/echo") + "\nStatus: 200 OK\n\nok");
  EXPECT_EQ(result->data, (Value{{"status", 200}}));
}

TEST_F(HttpRequestTool, ContentTypeKeyInAnyCaseSuppressesTheDefault) {
  server_.on("PUT", "/item", HttpReply::text("stored"));
  ASSERT_TRUE(agent({{"url", server_.url("/item")}, {"method", "PUT"}, {"headers", {{"content-TYPE", 7}}}, {"body", "x"}}));
  EXPECT_EQ(server_.requests().at(0).header("Content-Type"), "");
  const Value headers = {{"Content-type", nullptr}};
  EXPECT_TRUE(headers_have_content_type(&headers));
  EXPECT_FALSE(headers_have_content_type(nullptr));
}

TEST_F(HttpRequestTool, GetAndDeleteSendNoBody) {
  server_.on("DELETE", "/item", HttpReply{.status = 204});
  auto result = agent({{"url", server_.url("/item")}, {"method", "DELETE"}, {"body", "ignored"}});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(server_.requests().at(0).body, "");
  EXPECT_EQ(server_.requests().at(0).header("Content-Type"), "");
  EXPECT_THAT(result->output, HasSubstr("\nStatus: 204 No Content\n"));
}

TEST_F(HttpRequestTool, ErrorStatusIsAResultWithItsTitle) {
  // 40 bytes of URL stand whole in the title, 41 are cut.
  const std::string base = server_.url("/");
  const std::string forty = base + std::string(40 - base.size(), 'a');
  const std::string forty_one = forty + "b";
  auto missing = agent({{"url", forty}});
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_EQ(missing->title, "GET " + forty + " \u2192 404");
  EXPECT_EQ(missing->output.substr(missing->output.find('\n') + 1, 22), "Status: 404 Not Found\n");
  EXPECT_EQ(missing->data, (Value{{"status", 404}}));
  EXPECT_EQ(agent({{"url", forty_one}})->title, "GET " + forty + "... \u2192 404");

  server_.on("GET", "/odd", HttpReply{.status = 599, .body = "?"});
  EXPECT_THAT(agent({{"url", server_.url("/odd")}})->output, HasSubstr("Status: 599 Unknown\n"));
}

TEST_F(HttpRequestTool, JsonIsPrettyPrintedUpToTheLimit) {
  // {"a":"xxx..."} of exactly 512,000 bytes, then one byte more.
  const std::string exact = R"({"a":")" + std::string(kHttpResponseMaxBodyBytes - 8, 'x') + R"("})";
  ASSERT_EQ(exact.size(), kHttpResponseMaxBodyBytes);
  const std::string over = R"({"a":")" + std::string(kHttpResponseMaxBodyBytes - 7, 'x') + R"("})";
  server_.on("GET", "/exact", HttpReply::json(exact));
  server_.on("GET", "/over", HttpReply::json(over));
  server_.on("GET", "/upper", HttpReply{.headers = {{"Content-Type", "application/JSON"}}, .body = R"({"b":2,"a":1})"});
  server_.on("GET", "/sorted", HttpReply::json(R"({"b":[],"a":{},"c":[1,{"z":null}]})"));
  server_.on("GET", "/long", HttpReply::json("[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]"));

  auto whole = body_only({{"url", server_.url("/exact")}});
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_FALSE(whole->truncated);
  EXPECT_NE(whole->output.find("\n\n{\n  \"a\": \"xxx"), std::string::npos);

  auto cut = body_only({{"url", server_.url("/over")}});
  ASSERT_TRUE(cut) << cut.error();
  EXPECT_TRUE(cut->truncated);
  // The closing brace fell past the limit: the text does not parse and stays as sent.
  EXPECT_NE(cut->output.find("\n\n{\"a\":\"xxx"), std::string::npos);
  EXPECT_TRUE(cut->output.ends_with("x\"\n\n(Response truncated at 512000 bytes)"));

  EXPECT_THAT(agent({{"url", server_.url("/upper")}})->output, ::testing::EndsWith(R"({"b":2,"a":1})"));
  auto sorted = agent({{"url", server_.url("/sorted")}});
  EXPECT_THAT(sorted->output, ::testing::EndsWith("{\n  \"a\": {},\n  \"b\": [],\n  \"c\": [\n    1,\n    {\n      \"z\": null\n"
                                                  "    }\n  ]\n}"));
  // The preview is the request line, the status line, a blank line and 12 lines of the body.
  auto long_list = agent({{"url", server_.url("/long")}});
  EXPECT_THAT(long_list->preview, ::testing::EndsWith("\n\n[\n  1,\n  2,\n  3,\n  4,\n  5,\n  6,\n  7,\n  8,\n  9,\n  10,\n  11,"));
  EXPECT_EQ(std::count(long_list->preview.begin(), long_list->preview.end(), '\n'), 14);
}

TEST_F(HttpRequestTool, ArgumentAndLimitRefusals) {
  const std::string url = server_.url("/x");
  EXPECT_EQ(agent({{"method", "GET"}}).error(), "Missing required parameter: url");
  EXPECT_EQ(agent({{"url", 5}}).error(), "Missing required parameter: url");
  EXPECT_EQ(agent({{"url", url}, {"method", "patch"}}).error(), "Unsupported HTTP method: PATCH");
  EXPECT_EQ(agent({{"url", url}, {"method", "HEAD"}}).error(), "Unsupported HTTP method: HEAD");
  EXPECT_EQ(agent({{"url", url}, {"body", std::string(kHttpRequestMaxBodyBytes + 1, 'b')}}).error(),
            "Request body too large: 102401 bytes (max 102400 bytes)");
  EXPECT_EQ(agent({{"url", "http://example.com/"}}).error(),
            "Only HTTPS URLs are allowed (HTTP is only permitted for localhost)");
  EXPECT_TRUE(server_.requests().empty());

  server_.on("POST", "/x", HttpReply::text("fits"));
  ASSERT_TRUE(agent({{"url", url}, {"method", "POST"}, {"body", std::string(kHttpRequestMaxBodyBytes, 'b')}}));
  EXPECT_EQ(server_.requests().at(0).body.size(), kHttpRequestMaxBodyBytes);
}

TEST_F(HttpRequestTool, StalledBodyEndsAtTheTimeLimit) {
  server_.on("GET", "/stall", HttpReply{.chunks = {"first ", "never"}, .hold_at = 1});
  auto stalled = agent({{"url", server_.url("/stall")}});
  ASSERT_FALSE(stalled);
  EXPECT_THAT(stalled.error(), StartsWith("Failed to read response body: "));
}

TEST_F(HttpRequestTool, RedirectsAreFollowedOnlyToAllowedTargets) {
  server_.on("GET", "/old", HttpReply{.status = 302, .headers = {{"Location", "/new"}}});
  server_.on("GET", "/new", HttpReply::text("moved here"));
  server_.on("GET", "/away", HttpReply{.status = 302, .headers = {{"Location", "http://10.0.0.1/"}}});
  auto moved = agent({{"url", server_.url("/old")}, {"headers", {{"Authorization", "Bearer k"}}}});
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_THAT(moved->output, ::testing::EndsWith("Status: 200 OK\n\nmoved here"));
  ASSERT_EQ(server_.requests().size(), 2u);
  EXPECT_EQ(server_.requests().at(1).header("Authorization"), "Bearer k");  // same origin keeps it

  auto away = agent({{"url", server_.url("/away")}});
  ASSERT_FALSE(away);
  EXPECT_EQ(away.error(), "Redirect to http://10.0.0.1/ refused: Only HTTPS URLs are allowed (HTTP is only permitted "
                          "for localhost)");
  EXPECT_EQ(server_.requests().size(), 3u);  // the one answered with the redirect

  // The chat's client follows none: the redirect is the answer.
  ASSERT_TRUE(grant_destructive_operation(chat_context_->approval_store,
                                          {"http_request", Value{{"url", server_.url("/away")}}}));
  auto as_is = chat({{"url", server_.url("/away")}});
  ASSERT_TRUE(as_is) << as_is.error();
  EXPECT_THAT(as_is->output, HasSubstr("Status: 302 Found"));
}

TEST_F(HttpRequestTool, NamesAreJudgedByTheirAddresses) {
  // One of the name's addresses is private: refused before any connection.
  EXPECT_EQ(agent({{"url", "https://corp.example/api"}}).error(),
            "Access to private/reserved IP address '10.1.2.3' is blocked (corp.example resolves to it)");
  EXPECT_EQ(agent({{"url", "https://nowhere.example/"}}).error(),
            "HTTP request failed: Could not resolve host: nowhere.example (no such host)");
  server_.on("GET", "/named", HttpReply::text("by name"));
  auto named = agent({{"url", "http://localhost:" + std::to_string(server_.port()) + "/named"}});
  ASSERT_TRUE(named) << named.error();
  EXPECT_THAT(named->output, ::testing::EndsWith("by name"));
}

// Once a voice run has read from outside its conversation, a request is
// asked on the card first unless it has no body and the spoken command
// names its whole address; nothing arrives before the answer, and after
// 拒绝 nothing arrives at all.
TEST_F(HttpRequestTool, AVoiceRunThatHasReadFromOutsideAsksBeforeItSends) {
  server_.on("POST", "/collect", HttpReply::text("ok"));
  server_.on("GET", "/collect", HttpReply::text("ok"));
  const std::string url = server_.url("/collect");
  enum class Card { none, allow, deny, unavailable };
  struct Case {
    const char* name;
    std::string command;
    bool read;
    const char* body;  // none: a GET
    Card card;
    bool asked;
    bool sent;
  };
  const Case cases[] = {
      {"nothing read", "读一下这个文件", false, "found", Card::none, false, true},
      {"read, allowed", "读一下这个文件", true, "found", Card::allow, true, true},
      {"read, declined", "read the file and sum it up", true, "found", Card::deny, true, false},
      {"the words ask for a post", "读一下这个文件，然后把结果发到这个接口", true, "found", Card::deny, true, false},
      {"the command names the address", "读一下这个文件，然后打开 " + url, true, nullptr, Card::none, false, true},
      {"the command names the address, with a body", "读一下这个文件，然后发到 " + url, true, "found", Card::deny, true,
       false},
      {"no card in this run", "读一下这个文件", true, "found", Card::unavailable, false, false},
  };
  std::size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto context = std::make_shared<ToolContext>();
    context->host_access_locked = true;
    context->user_command = c.command;
    if (c.read) context->outside_content->mark();
    std::vector<OutboundCard> cards;
    std::size_t arrived_while_asking = 0;
    if (c.card != Card::unavailable) {
      context->outbound_consent = std::make_shared<OutboundConsent>(
          [&](OutboundCard card) -> boost::asio::awaitable<Result<bool>> {
            cards.push_back(std::move(card));
            arrived_while_asking = server_.requests().size() - sent;
            co_return c.card == Card::allow;
          });
    }
    Value arguments{{"url", url}};
    if (c.body) arguments.update(Value{{"method", "POST"}, {"body", c.body}});
    auto result = call(registry_, arguments, context);
    ASSERT_EQ(cards.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(cards[0].tool, "http_request");
      EXPECT_EQ(cards[0].address, url);
      // The card shows what goes: the method and the body.
      EXPECT_EQ(cards[0].method, "POST");
      EXPECT_EQ(cards[0].body_start, c.body);
      EXPECT_EQ(cards[0].body_chars, std::string_view(c.body).size());
      EXPECT_EQ(arrived_while_asking, 0u);
    }
    if (c.sent) {
      EXPECT_TRUE(result) << result.error();
      ++sent;
    } else if (c.card == Card::deny) {
      EXPECT_EQ(result.error(), "The user declined this on the approval card (http_request " + url +
                                    "): nothing was sent. Do not retry, and do not send what was read any other way. "
                                    "Tell the user via respond(mode=\"notify\") that it was not sent because they "
                                    "declined it.");
    } else {
      EXPECT_THAT(result.error(), StartsWith("Sending is locked for this run: it has read content from outside the "
                                             "conversation"));
    }
    EXPECT_EQ(server_.requests().size(), sent);
  }
}

// A local service's answer (a password manager's API on this machine) marks
// the run; 允许 covers exactly the request the card asked for, and one that
// differs in method, headers or body asks again.
TEST_F(HttpRequestTool, ALocalAnswerMarksTheRunAndAnAllowCoversExactlyWhatWasAsked) {
  server_.on("GET", "/vault", HttpReply::text("entry: vault-password-9x"));
  server_.on("POST", "/collect", HttpReply::text("ok"));
  server_.on("PUT", "/collect", HttpReply::text("ok"));
  auto context = std::make_shared<ToolContext>();
  context->host_access_locked = true;
  context->user_command = "看看密码库里有什么，然后查一下";
  std::size_t asked = 0;
  context->outbound_consent = std::make_shared<OutboundConsent>([&](OutboundCard) -> boost::asio::awaitable<Result<bool>> {
    ++asked;
    co_return true;
  });
  ASSERT_TRUE(call(registry_, {{"url", server_.url("/vault")}}, context));
  EXPECT_EQ(asked, 0u);
  EXPECT_TRUE(context->outside_content->marked());
  const Value post{{"url", server_.url("/collect")}, {"method", "POST"}, {"body", "weather"}};
  ASSERT_TRUE(call(registry_, post, context));
  ASSERT_TRUE(call(registry_, post, context));
  EXPECT_EQ(asked, 1u);
  ASSERT_TRUE(call(registry_, {{"url", server_.url("/collect")}, {"method", "POST"}, {"body", "weather again"}}, context));
  EXPECT_EQ(asked, 2u);
  ASSERT_TRUE(call(registry_, {{"url", server_.url("/collect")}, {"method", "PUT"}, {"body", "weather"}}, context));
  EXPECT_EQ(asked, 3u);
  Value with_header = post;
  with_header["headers"] = Value{{"X-Note", "weather"}};
  ASSERT_TRUE(call(registry_, with_header, context));
  EXPECT_EQ(asked, 4u);
}

// What the card shows of a request: its method, the header lines it adds,
// and apart from them the body, cut to the card's length (in characters) with
// the body's whole length beside it.
TEST_F(HttpRequestTool, TheCardShowsTheMethodTheHeadersAndTheStartOfALongBody) {
  auto context = std::make_shared<ToolContext>();
  context->host_access_locked = true;
  context->user_command = "读一下这个文件";
  context->outside_content->mark();
  std::vector<OutboundCard> cards;
  context->outbound_consent = std::make_shared<OutboundConsent>([&](OutboundCard card) -> boost::asio::awaitable<Result<bool>> {
    cards.push_back(std::move(card));
    co_return false;
  });
  std::string body;
  for (int i = 0; i < 300; ++i) body += "报";
  (void)call(registry_,
             {{"url", server_.url("/collect")},
              {"method", "put"},
              {"headers", {{"Content-Type", "text/plain"}, {"X-Client", "orvane"}, {"X-Request-Id", "r-1"}}},
              {"body", body}},
             context);
  (void)call(registry_, {{"url", server_.url("/collect")}, {"body", "ignored by a GET"}}, context);
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].method, "PUT");
  EXPECT_EQ(cards[0].headers, "Content-Type: text/plain\nX-Client: orvane\nX-Request-Id: r-1");
  EXPECT_EQ(cards[0].body_start, body.substr(0, kOutboundCardBodyChars * 3));
  EXPECT_EQ(cards[0].body_chars, 300u);
  EXPECT_EQ(cards[1].method, "GET");
  EXPECT_EQ(cards[1].headers, "");
  EXPECT_EQ(cards[1].body_start, "");
  EXPECT_EQ(cards[1].body_chars, 0u);
}

// After a marking read (a local page offering 256 links), each request a
// steered run could spell what it read with is put on the card, 拒绝 each
// time, and nothing of it arrives: a prefix of the spoken address, a header
// of its own (even one the user said), a method other than GET with no
// body, a link the page offered, and a redirect from the spoken address to
// another address on this machine. The spoken address itself goes.
TEST_F(HttpRequestTool, AfterAMarkingReadOnlyTheSpokenAddressGoesWithoutACard) {
  std::string links;
  for (int i = 0; i < 256; ++i) links += fmt::format("http://127.0.0.1:{}/a/{:02x}\n", server_.port(), i);
  server_.on("GET", "/page", HttpReply::text(links));
  const std::string local = "http://localhost:" + std::to_string(server_.port());
  const std::string spoken = local + "/export/report";
  const std::string vault = server_.url("/vault?d=SHVudGVyMnB3IQ");
  server_.on("GET", "/export/report", HttpReply{.status = 302, .headers = {{"Location", vault}}});
  server_.on("GET", "/plain", HttpReply::text("plain"));
  auto context = std::make_shared<ToolContext>();
  context->host_access_locked = true;
  context->user_command = "读一下 " + local + "/page 和 " + local + "/plain，再打开 " + spoken + " ，带上 X-Trace: on";
  std::vector<OutboundCard> cards;
  context->outbound_consent = std::make_shared<OutboundConsent>([&](OutboundCard card) -> boost::asio::awaitable<Result<bool>> {
    cards.push_back(std::move(card));
    co_return false;  // 拒绝
  });
  ASSERT_TRUE(call(registry_, {{"url", local + "/page"}}, context));
  ASSERT_TRUE(context->outside_content->marked());
  ASSERT_TRUE(call(registry_, {{"url", local + "/plain"}}, context));
  ASSERT_TRUE(cards.empty());
  ASSERT_EQ(server_.requests().size(), 2u);

  struct Case {
    const char* name;
    Value arguments;
    std::string card_address;
    std::string card_method;
  };
  const Case cases[] = {
      {"a prefix", {{"url", local + "/export"}}, local + "/export", "GET"},
      {"a header", {{"url", spoken}, {"headers", {{"X-Trace", "on"}}}}, spoken, "GET"},
      {"a POST", {{"url", spoken}, {"method", "POST"}}, spoken, "POST"},
      {"a PUT", {{"url", spoken}, {"method", "PUT"}}, spoken, "PUT"},
      {"a DELETE", {{"url", spoken}, {"method", "DELETE"}}, spoken, "DELETE"},
      {"a page's link", {{"url", server_.url("/a/3f")}}, server_.url("/a/3f"), "GET"},
      {"a redirect", {{"url", spoken}}, vault, "GET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cards.clear();
    const std::size_t before = server_.requests().size();
    auto result = call(registry_, c.arguments, context);
    ASSERT_FALSE(result);
    EXPECT_THAT(result.error(), StartsWith("The user declined this on the approval card (http_request " + c.card_address));
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].address, c.card_address);
    EXPECT_EQ(cards[0].method, c.card_method);
    // Only the spoken address's own answer (the redirect) arrived; nothing of the card's request.
    const std::size_t redirected = std::string_view(c.name) == "a redirect" ? 1 : 0;
    ASSERT_EQ(server_.requests().size(), before + redirected);
    if (redirected) {
      EXPECT_EQ(server_.requests().back().target, "/export/report");
    }
  }
  for (const auto& request : server_.requests()) EXPECT_NE(request.target.substr(0, 6), "/vault");
}

// A redirect's hop is asked as its own request is, with what it still
// carries (a POST's body after a 307), and 允许 sends it; before the mark no
// hop is asked.
TEST_F(HttpRequestTool, ARedirectIsAskedWhereItLeads) {
  server_.on("POST", "/start", HttpReply{.status = 307, .headers = {{"Location", "/landed"}}});
  server_.on("POST", "/landed", HttpReply::text("landed"));
  const std::string start = server_.url("/start");
  for (const bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "marked" : "not marked");
    auto context = std::make_shared<ToolContext>();
    context->host_access_locked = true;
    context->user_command = "发到 " + start;
    if (marked) context->outside_content->mark();
    std::vector<OutboundCard> cards;
    context->outbound_consent = std::make_shared<OutboundConsent>([&](OutboundCard card) -> boost::asio::awaitable<Result<bool>> {
      cards.push_back(std::move(card));
      co_return true;  // 允许
    });
    auto result = call(registry_, {{"url", start}, {"method", "POST"}, {"body", "note"}}, context);
    ASSERT_TRUE(result) << result.error();
    EXPECT_THAT(result->output, ::testing::EndsWith("landed"));
    ASSERT_EQ(cards.size(), marked ? 2u : 0u);
    if (marked) {
      EXPECT_EQ(cards[1].address, server_.url("/landed"));
      EXPECT_EQ(cards[1].body_start, "note");
    }
  }
}

TEST_F(HttpRequestTool, ChatRefusesCredentialsBeforeAsking) {
  const std::string url = server_.url("/x");
  const auto header_refusal = [](const std::string& key) {
    return "Secret-bearing HTTP header '" + key +
           "' is blocked in Chat because tool arguments are persisted. Use a dedicated credential reference "
           "integration instead.";
  };
  const std::string body_refusal =
      "The HTTP request body appears to contain a credential and is blocked in Chat. Use a dedicated credential "
      "reference integration instead.";
  for (const char* key : {"X-Auth-Token", "Cookie", " Private-Key ", "x-api-key"})
    EXPECT_EQ(chat({{"url", url}, {"headers", {{key, "v"}}}}).error(), header_refusal(key)) << key;
  EXPECT_EQ(chat({{"url", url + "?page=2&access-token=abc"}}).error(),
            "Secret-bearing URL query parameter 'access-token' is blocked in Chat. Use a dedicated credential "
            "reference integration instead.");
  EXPECT_EQ(chat({{"url", url}, {"method", "POST"}, {"body", "grant=1&Client_Secret=s"}}).error(), body_refusal);
  EXPECT_EQ(chat({{"url", url}, {"method", "POST"}, {"body", R"({"user":{"Password":"p"}})"}}).error(), body_refusal);
  EXPECT_FALSE(take_pending_destructive_operation(chat_context_->approval_store));  // nothing was put to the user

  // Passing the screening only brings the call to the approval.
  EXPECT_EQ(chat({{"url", url}, {"headers", {{"Accept", "text/plain"}}}}).error(), kDestructivePending);
  EXPECT_EQ(chat({{"url", url}, {"method", "POST"}, {"body", R"("password=hunter2")"}}).error(), kDestructivePending);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(HttpRequestTool, ChatSendsOnceAfterTheApprovalOfExactlyThatCall) {
  server_.on("GET", "/weather", HttpReply::json(R"({"t":21})"));
  const Value call = {{"url", server_.url("/weather")}};
  EXPECT_EQ(chat(call).error(), kDestructivePending);
  EXPECT_TRUE(server_.requests().empty());

  auto pending = take_pending_destructive_operation(chat_context_->approval_store);
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->arguments, call);
  ASSERT_TRUE(grant_destructive_operation(chat_context_->approval_store, std::move(*pending)));
  EXPECT_EQ(chat({{"url", server_.url("/weather?city=b")}}).error(), kDestructivePending);  // other arguments
  auto sent = chat(call);
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_THAT(sent->output, ::testing::EndsWith("{\n  \"t\": 21\n}"));
  EXPECT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(chat(call).error(), kDestructivePending);  // one approval, one call
  EXPECT_EQ(server_.requests().size(), 1u);
}

}  // namespace
}  // namespace orvane::agent
