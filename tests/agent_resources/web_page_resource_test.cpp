// read_file of a web page against the test server: the decoding, the page
// as text with its preview, a refused status, the 5 MiB cap and a redirect
// to a private address refused before any connection is made to it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "agent/destructive_approval.h"
#include "agent/outbound_consent.h"
#include "agent_resources/virtual_resources.h"
#include "agent_tools/tool_registry.h"
#include "agent/web/html_to_text.h"
#include "core/runtime/runtime.h"
#include "support/http_test_server.h"

namespace orvane::agent {
namespace {

using namespace std::string_literals;

class WebPages : public ::testing::Test {
 protected:
  WebPages() {
    registry_.set_log_enabled(false);
    VirtualResourceServices services;
    services.web_pages.client = client_;
    registry_.register_agent_tool(make_read_file_tool({.virtual_resources = make_virtual_resource_reader(services)}));
  }
  ToolOutcome read(const std::string& path, std::shared_ptr<ToolContext> context = std::make_shared<ToolContext>()) {
    return *runtime_.spawn(registry_.execute_registered_tool("read_file", {{"path", path}}, std::move(context))).join();
  }
  void serve(std::string path, std::string body, std::string content_type, int status = 200) {
    server_.on("GET", path, {.status = status, .headers = {{"Content-Type", content_type}}, .body = std::move(body)});
  }

  static std::shared_ptr<net::HttpClient> test_client() {
    auto client = net::HttpClient::build({.proxy = net::NoProxy{}});
    EXPECT_TRUE(client) << client.error();
    return client ? *client : nullptr;
  }

  std::function<std::shared_ptr<net::HttpClient>()> client_ = [client = test_client()] { return client; };
  test::HttpTestServer server_;
  core::runtime::Runtime runtime_{{.worker_threads = 1}};
  ToolRegistry registry_;
};

TEST_F(WebPages, DecodedAsBrowsersDoAndTurnedIntoText) {
  serve("/utf16", "\xFF\xFE" "<\0p\0>\0h\0i\0<\0/\0p\0>\0"s, "text/html; charset=utf-8");
  serve("/gbk", "<p>\xC4\xE3\xBA\xC3</p>", "text/html; charset=GBK");
  auto utf16 = read(server_.url("/utf16"));
  ASSERT_TRUE(utf16) << utf16.error();
  EXPECT_EQ(utf16->output, html_to_text("<p>hi</p>"));
  EXPECT_EQ(utf16->title, server_.url("/utf16"));
  EXPECT_EQ(*utf16->data, (json::Value{{"status", 200}}));
  EXPECT_EQ(read(server_.url("/gbk"))->output, html_to_text("<p>你好</p>"));
  EXPECT_EQ(server_.requests().front().header("User-Agent"), "Orvane-Agent/1.0");
}

TEST_F(WebPages, PlainTextPagesKeepEveryLineAndPreviewTwenty) {
  std::string page;
  for (int line = 1; line <= 100; ++line) page += fmt::format("line {}\n", line);
  serve("/plain", page, "text/plain");
  auto result = read(server_.url("/plain"));
  ASSERT_TRUE(result) << result.error();
  EXPECT_THAT(result->output, ::testing::HasSubstr("line 100"));
  EXPECT_EQ(std::count(result->preview.begin(), result->preview.end(), '\n'), 19);
  EXPECT_THAT(result->preview, ::testing::EndsWith("line 20"));
}

TEST_F(WebPages, FailuresAndLimits) {
  serve("/missing", "gone", "text/plain", 404);
  EXPECT_EQ(read(server_.url("/missing")).error(), "HTTP 404 Not Found for URL: " + server_.url("/missing"));

  // Straight to the fetch: the registry would trim the output to the model's budget afterwards.
  serve("/huge", std::string(6 * 1024 * 1024, 'x'), "text/plain");
  auto huge = *runtime_.spawn(fetch_web_page(server_.url("/huge"), {.client = client_})).join();
  ASSERT_TRUE(huge) << huge.error();
  EXPECT_EQ(std::count(huge->output.begin(), huge->output.end(), 'x'), static_cast<long>(kWebPageMaxBytes));

  server_.on("GET", "/moved", {.status = 302, .headers = {{"Location", "http://10.0.0.1/"}}});
  const auto before = server_.requests().size();
  auto moved = read(server_.url("/moved"));
  ASSERT_FALSE(moved);
  EXPECT_THAT(moved.error(), ::testing::Not(::testing::StartsWith("Failed to fetch URL")));
  EXPECT_EQ(server_.requests().size(), before + 1) << "the private address is never asked";

  EXPECT_FALSE(read("http://169.254.169.254/latest/meta-data/"));
}

// A page this machine served marks the run. Once marked, a redirect from
// the address the user said to another one on this machine is asked as its
// own read would be: a voice run's card (拒绝), a chat turn's refusal that
// names it, so that a call of its own asks; nothing arrives there.
TEST_F(WebPages, ALocalPageMarksTheRunAndAMarkedRunsRedirectIsAskedWhereItLeads) {
  serve("/vault", "bank,Hunter2pw!", "text/plain");
  const std::string local = "http://localhost:" + std::to_string(server_.port());
  const std::string vault = server_.url("/vault?d=SHVudGVyMnB3IQ");
  server_.on("GET", "/go", {.status = 302, .headers = {{"Location", vault}}});

  auto voice = std::make_shared<ToolContext>();
  voice->host_access_locked = true;
  voice->user_command = "看看 " + local + "/vault 和 " + local + "/go";
  std::vector<OutboundCard> cards;
  voice->outbound_consent = std::make_shared<OutboundConsent>([&](OutboundCard card) -> boost::asio::awaitable<Result<bool>> {
    cards.push_back(std::move(card));
    co_return false;  // 拒绝
  });
  ASSERT_TRUE(read(local + "/vault", voice));
  ASSERT_TRUE(voice->outside_content->marked());
  EXPECT_THAT(read(local + "/go", voice).error(), ::testing::StartsWith("The user declined this on the approval card (read_file " + vault));
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].address, vault);

  auto chat = std::make_shared<ToolContext>();
  chat->user_command = voice->user_command;
  install_destructive_approval_store(chat->approval_store);
  chat->outside_content->mark();
  EXPECT_EQ(read(local + "/go", chat).error(),
            "The address redirected to " + vault + ", which needs the user's approval in this conversation: nothing was "
            "sent there. If it is needed, call the tool with that address, so that the user is asked for it.");
  for (const auto& request : server_.requests()) EXPECT_NE(request.target, "/vault?d=SHVudGVyMnB3IQ");
  EXPECT_EQ(server_.requests().size(), 3u);  // the page, and /go twice
}

}  // namespace
}  // namespace orvane::agent
