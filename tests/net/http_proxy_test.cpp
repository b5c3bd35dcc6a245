// HTTP requests through real proxies (squid, dante) and the test kit's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/runtime/runtime.h"
#include "net/http_client.h"
#include "net/run_task.h"
#include "net/transport_errors.h"
#include "support/http_test_server.h"
#include "support/proxy_servers.h"
#include "support/ws_test_server.h"

namespace orvane::net {
namespace {

using ::testing::HasSubstr;
using test::HttpReply;
using test::HttpTestServer;

// Test servers live on 127.0.0.1, which the client would never send through
// a proxy; these clients are told to.
std::shared_ptr<HttpClient> proxied_client(ProxyChoice proxy) {
  HttpClientOptions options;
  options.proxy = std::move(proxy);
  options.bypass_proxy_for_loopback = false;
  return HttpClient::build(std::move(options)).value();
}

// Each call runs on a Runtime of its own and blocks until the answer is there. The lambda holds
// copies of the client and the URL.
std::expected<HttpResponse, HttpError> get(std::shared_ptr<HttpClient> client, std::string url) {
  core::runtime::Runtime runtime(testing::two_workers());
  return testing::run_task(runtime, [client, url]() { return client->send(HttpRequest{.url = url}); });
}

using test::proxy_url;

TEST(HttpProxy, RequestsReachTheServerThroughEachKindOfProxy) {
  HttpTestServer server;
  server.on("GET", "/hello", HttpReply::text("hi"));
  test::SquidProxy squid;
  test::SquidProxy squid_with_login(test::ProxyCredentials{"orvane", "s3cret"});
  test::DanteProxy dante;
  test::TestProxy socks_with_login({.protocol = test::TestProxyOptions::Protocol::socks5,
                                    .credentials = test::ProxyCredentials{"orvane", "s3cret"}});
  struct Case {
    std::string name;
    std::string proxy;
  };
  // The order matters: the checks after the loop expect the two squid cases at indexes 0 and 1 and
  // the SOCKS proxy with a login last.
  const Case cases[] = {
      {"squid", proxy_url("http", squid.port())},
      {"squid with basic auth", proxy_url("http", squid_with_login.port(), "orvane:s3cret@")},
      {"dante socks5", proxy_url("socks5", dante.port())},
      {"dante socks5h", proxy_url("socks5h", dante.port())},
      {"socks5 with user and password", proxy_url("socks5h", socks_with_login.port(), "orvane:s3cret@")},
  };
  for (const auto& c : cases) {
    auto response = get(proxied_client(ProxyUrl{c.proxy}), server.url("/hello"));
    ASSERT_TRUE(response) << c.name << ": " << response.error().message();
    EXPECT_EQ(response->body, "hi") << c.name;
  }
  const auto requests = server.requests();
  // One request for each case, so no proxy attempt was repeated and none went missing.
  ASSERT_EQ(requests.size(), std::size(cases));
  // Squid leaves its name in the Via header, which proves the request passed through it. SOCKS
  // relays bytes without adding headers, so for the last case the proxy's own list of targets
  // serves as proof.
  EXPECT_THAT(requests[0].header("Via"), HasSubstr("orvane-test-squid"));
  EXPECT_THAT(requests[1].header("Via"), HasSubstr("orvane-test-squid"));
  EXPECT_EQ(requests[1].header("Proxy-Authorization"), "");  // the proxy's login stays with the proxy
  EXPECT_EQ(socks_with_login.targets().back(), "127.0.0.1:" + std::to_string(server.port()));
}

TEST(HttpProxy, WrongProxyPasswordsAreRefused) {
  HttpTestServer server;
  server.on("GET", "/hello", HttpReply::text("hi"));
  test::SquidProxy squid(test::ProxyCredentials{"orvane", "s3cret"});
  test::TestProxy socks({.protocol = test::TestProxyOptions::Protocol::socks5,
                         .credentials = test::ProxyCredentials{"orvane", "s3cret"}});

  auto squid_refusal = get(proxied_client(ProxyUrl{proxy_url("http", squid.port(), "orvane:wrong@")}), server.url("/hello"));
  // For a plain http target, an HTTP proxy refuses with a normal response, so the call succeeds
  // and carries status 407. The SOCKS login below fails before any HTTP is exchanged and therefore
  // comes back as a connect error.
  ASSERT_TRUE(squid_refusal);
  EXPECT_EQ(squid_refusal->status, 407);
  EXPECT_EQ(http_status_error_message(squid_refusal->status, ""), "请求失败 (407)");

  auto socks_refusal = get(proxied_client(ProxyUrl{proxy_url("socks5", socks.port(), "orvane:wrong@")}), server.url("/hello"));
  ASSERT_FALSE(socks_refusal);
  EXPECT_EQ(socks_refusal.error().kind, HttpErrorKind::connect);
  EXPECT_EQ(describe_request_error(socks_refusal.error()), "无法连接服务器，请检查网络");
  // Covers both attempts: after a refusal the client must not fall back to a direct connection.
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpProxy, AnHttpsProxyIsReachedOverTls) {
  HttpTestServer server;
  server.on("GET", "/hello", HttpReply::text("hi"));
  test::TestCertificates certificates;
  test::TestProxy proxy({.tls_cert_file = certificates.cert_file().string(), .tls_key_file = certificates.key_file().string()});
  HttpClientOptions options;
  // Only the leg to the proxy uses TLS; the target is a plain http URL. That is why the test CA
  // goes into proxy_ca_file.
  options.proxy = ProxyUrl{proxy_url("https", proxy.port())};
  options.bypass_proxy_for_loopback = false;
  options.proxy_ca_file = certificates.ca_file().string();
  // The options are passed without a move because they are changed and used for a second client
  // below.
  auto response = get(HttpClient::build(options).value(), server.url("/hello"));
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->body, "hi");
  // One recorded target shows that the request took the proxy and did not slip past it to the
  // loopback server.
  EXPECT_EQ(proxy.targets().size(), 1u);

  options.proxy_ca_file.reset();  // a proxy whose certificate is not trusted is not used
  auto untrusted = get(HttpClient::build(options).value(), server.url("/hello"));
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error().kind, HttpErrorKind::connect);
}

TEST(HttpProxy, LoopbackTargetsBypassAManualProxy) {
  HttpTestServer server;
  server.on("GET", "/local", HttpReply::text("local model"));
  test::TestProxy silent({.silent = true});
  HttpClientOptions options;
  options.proxy = ProxyUrl{proxy_url("http", silent.port())};
  auto client = HttpClient::build(std::move(options)).value();
  auto response = get(client, server.url("/local"));
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->body, "local model");
  // Zero connections means the proxy was not even tried first, which a correct body alone would
  // not show.
  EXPECT_EQ(silent.connections(), 0);
}

TEST(HttpProxy, SystemModeFollowsTheDesktopsProxySettings) {
  HttpTestServer server;
  server.on("GET", "/hello", HttpReply::text("hi"));
  test::SquidProxy squid;
  ::setenv("http_proxy", proxy_url("http", squid.port()).c_str(), 1);
  // The client is built and the request sent while the variable is set. It changes the whole
  // process, so it is removed before the first assertion: a failing ASSERT returns early and would
  // otherwise leave it set for later tests.
  auto through_squid = get(proxied_client(ProxyDiscovery{}), server.url("/hello"));
  ::unsetenv("http_proxy");
  ASSERT_TRUE(through_squid) << through_squid.error().message();
  // Stops the test before the index below could read from an empty list.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_THAT(server.requests()[0].header("Via"), HasSubstr("orvane-test-squid"));
}

}  // namespace
}  // namespace orvane::net
