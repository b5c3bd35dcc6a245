#include "net/ws/ws_connector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "core/clock.h"
#include "core/runtime/oneshot.h"
#include "core/runtime/runtime.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "net/run_task.h"
#include "support/proxy_servers.h"
#include "support/ws_test_server.h"

namespace orvane::net {
namespace {

using boost::asio::awaitable;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using test::TestProxyOptions;
using Kind = WebSocketMessage::Kind;

// A proxy mode and the settings that make the connector follow it.
class Mode {
 public:
  explicit Mode(std::string mode = "auto", std::optional<std::string> url = std::nullopt) : sets_(clock_) {
    EXPECT_TRUE(sets_.apply_proxy_settings(config::NetworkSettings{std::move(mode), std::move(url)}));
  }
  // Test servers are on 127.0.0.1; a proxy must still be used for them.
  WsConnectSettings through_proxy(std::optional<std::string> ca_file = std::nullopt) const {
    return WsConnectSettings{&sets_, std::move(ca_file), false};
  }
  WsConnectSettings as_in_production() const { return WsConnectSettings{&sets_, std::nullopt, true}; }

 private:
  core::ManualClock clock_;
  HttpClientSets sets_;
};

// Connects, sends each text and collects what comes back, then closes.
struct Exchange {
  std::optional<WsConnectError> error{};
  WsHandshakeReply reply{};
  std::vector<WebSocketMessage> received{};
  std::optional<std::string> read_error{};
};

awaitable<Exchange> exchange(WsHandshakeRequest request, WsConnectSettings settings, std::vector<WebSocketMessage> sends,
                             std::size_t replies) {
  Exchange result;
  auto connection = co_await connect_websocket_via_proxy(std::move(request), settings);
  if (!connection) {
    result.error = std::move(connection.error());
    co_return result;
  }
  result.reply = connection->reply;
  for (auto& message : sends) {
    if (auto sent = co_await connection->stream->send_message(std::move(message)); !sent) {
      result.read_error = sent.error().message;
      co_return result;
    }
  }
  while (result.received.size() < replies) {
    auto message = co_await connection->stream->receive_message();
    if (!message) {
      result.read_error = message.error().message;
      break;
    }
    if (!*message) break;
    result.received.push_back(std::move(**message));
  }
  co_return result;
}

Exchange run_exchange(WsHandshakeRequest request, WsConnectSettings settings, std::vector<WebSocketMessage> sends = {},
                      std::size_t replies = 0) {
  core::runtime::Runtime runtime(testing::two_workers());
  return testing::run_task(runtime, [&] { return exchange(request, settings, sends, replies); });
}

std::vector<WebSocketMessage> texts(std::initializer_list<std::string> items) {
  std::vector<WebSocketMessage> messages;
  for (const auto& item : items) messages.push_back(WebSocketMessage::text_message(item));
  return messages;
}

HttpHeaders as_net(const test::HttpHeaders& headers) {
  HttpHeaders converted;
  for (const auto& header : headers) converted.push_back({header.name, header.value});
  return converted;
}

using test::proxy_url;

TEST(WsConnector, DirectRouteEchoesAndForwardsTheServicesHeaders) {
  test::WsTestServer server;
  Mode mode;
  log::Capture capture;
  WsHandshakeRequest request{.uri = server.url("/asr?lang=zh"),
                             .headers = {{"X-Api-Key", "k1"},
                                         {"X-Multi", "a"},
                                         {"X-Multi", "b"},
                                         {"Sec-WebSocket-Protocol", "chat"},
                                         {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}}};
  auto sends = texts({"hello"});
  sends.push_back(WebSocketMessage::binary_message(std::string("\x00\x01\x02", 3)));
  auto result = run_exchange(request, mode.through_proxy(), sends, 2);
  ASSERT_FALSE(result.error) << result.error->message;
  EXPECT_EQ(result.reply.status, 101);
  EXPECT_TRUE(find_header(result.reply.headers, "Sec-WebSocket-Accept"));
  ASSERT_EQ(result.received.size(), 2u);
  EXPECT_EQ(result.received[0].kind, Kind::text);
  EXPECT_EQ(result.received[0].data, "hello");
  EXPECT_EQ(result.received[1].kind, Kind::binary);
  EXPECT_EQ(result.received[1].data, std::string("\x00\x01\x02", 3));

  const auto handshake = as_net(server.handshakes().at(0));
  EXPECT_EQ(find_header(handshake, "X-Api-Key"), "k1");
  EXPECT_EQ(std::ranges::count_if(handshake, [](const auto& h) { return h.name == "X-Multi"; }), 2);
  EXPECT_FALSE(find_header(handshake, "Sec-WebSocket-Protocol"));
  EXPECT_NE(find_header(handshake, "Sec-WebSocket-Key"), "dGhlIHNhbXBsZSBub25jZQ==");
  const std::string target = "127.0.0.1:" + std::to_string(server.port());
  EXPECT_THAT(capture.messages(), Contains("[WSProxy] route=direct mode=auto target=" + target));
  EXPECT_THAT(capture.messages(), Contains(HasSubstr("[WSProxy] direct_tcp_connect_success target=" + target)));
  EXPECT_THAT(capture.messages(),
              Contains(HasSubstr("[WSProxy] ws_handshake_success route=tunnel mode=auto target=" + target +
                                 " status=101 Switching Protocols")));
}

TEST(WsConnector, SecureConnectionsTrustOnlyTheGivenAuthority) {
  test::TestCertificates certificates;
  test::WsTestServer server(certificates);
  Mode mode("none");
  auto trusted = run_exchange({.uri = server.url("/")}, mode.through_proxy(certificates.ca_file().string()), texts({"over tls"}), 1);
  ASSERT_FALSE(trusted.error) << trusted.error->message;
  EXPECT_EQ(trusted.received.at(0).data, "over tls");

  log::Capture capture;
  auto untrusted = run_exchange({.uri = server.url("/")}, mode.through_proxy());
  ASSERT_TRUE(untrusted.error);
  EXPECT_THAT(untrusted.error->message, HasSubstr("certificate verify failed"));
  EXPECT_THAT(capture.messages(), Contains(HasSubstr("[WSProxy] ws_handshake_failed route=tunnel mode=none")));
}

TEST(WsConnector, ControlFramesAndClosesReachTheOwner) {
  test::WsTestServer server;
  Mode mode;
  std::vector<WebSocketMessage> sends;
  sends.push_back({Kind::ping, "p1", {}});
  sends.push_back(WebSocketMessage::text_message("ping-me"));
  sends.push_back(WebSocketMessage::text_message("bye"));
  auto result = run_exchange({.uri = server.url("/")}, mode.through_proxy(), sends, 10);
  ASSERT_FALSE(result.error);
  ASSERT_EQ(result.received.size(), 3u);
  EXPECT_EQ(result.received[0].kind, Kind::pong);
  EXPECT_EQ(result.received[0].data, "p1");
  EXPECT_EQ(result.received[1].kind, Kind::ping);
  EXPECT_EQ(result.received[1].data, "srv");
  EXPECT_EQ(result.received[2].kind, Kind::close);
  ASSERT_TRUE(result.received[2].close);
  EXPECT_EQ(result.received[2].close->code, 4001);
  EXPECT_EQ(result.received[2].close->reason, "done");
  EXPECT_FALSE(result.read_error);  // then the end of the stream

  auto cut = run_exchange({.uri = server.url("/")}, mode.through_proxy(), texts({"cut"}), 1);
  ASSERT_FALSE(cut.error);
  EXPECT_TRUE(cut.received.empty());
  EXPECT_TRUE(cut.read_error);

  std::vector<WebSocketMessage> raw;
  raw.push_back({Kind::raw_frame, "x", {}});
  auto refused_raw = run_exchange({.uri = server.url("/")}, mode.through_proxy(), raw, 0);
  EXPECT_THAT(refused_raw.read_error.value_or(""), HasSubstr("raw websocket frames are unsupported"));
}

TEST(WsConnector, ARefusedHandshakeKeepsStatusHeadersAndBody) {
  test::WsTestServer server;
  Mode mode;
  auto result = run_exchange({.uri = server.url("/reject")}, mode.through_proxy());
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->message, "HTTP error: 401 Unauthorized");
  ASSERT_TRUE(result.error->refusal);
  EXPECT_EQ(result.error->refusal->status, 401);
  EXPECT_EQ(find_header(result.error->refusal->headers, "X-Tt-Logid"), "20261217-test");
  EXPECT_EQ(result.error->refusal->body, "denied");
}

TEST(WsConnector, ConnectionsReachTheServerThroughEachProxyRoute) {
  test::WsTestServer server;
  test::SquidProxy squid;
  test::SquidProxy squid_with_login(test::ProxyCredentials{"orvane", "s3cret"});
  test::DanteProxy dante;
  test::TestProxy socks_with_login({.protocol = TestProxyOptions::Protocol::socks5,
                                    .credentials = test::ProxyCredentials{"orvane", "s3cret"}});
  struct Case {
    std::string name;
    std::string proxy;
    std::string route_line;
  };
  const Case cases[] = {
      {"squid CONNECT", proxy_url("http", squid.port()), "[WSProxy] http_proxy_connect_success mode=manual scheme=http"},
      {"squid CONNECT with basic auth", proxy_url("http", squid_with_login.port(), "orvane:s3cret@"),
       "[WSProxy] http_proxy_tunnel_ready mode=manual scheme=http"},
      {"dante socks5", proxy_url("socks5", dante.port()), "[WSProxy] socks_proxy_connect_success mode=manual scheme=socks5"},
      {"dante socks5h", proxy_url("socks5h", dante.port()), "[WSProxy] socks_proxy_connect_success mode=manual scheme=socks5h"},
      {"socks5 with user and password", proxy_url("socks5", socks_with_login.port(), "orvane:s3cret@"),
       "[WSProxy] socks_proxy_connect_success mode=manual scheme=socks5"},
  };
  for (const auto& c : cases) {
    Mode mode("manual", c.proxy);
    log::Capture capture;
    auto result = run_exchange({.uri = server.url("/")}, mode.through_proxy(), texts({c.name}), 1);
    ASSERT_FALSE(result.error) << c.name << ": " << result.error->message;
    EXPECT_EQ(result.received.at(0).data, c.name);
    EXPECT_THAT(capture.messages(), Contains(HasSubstr(c.route_line))) << c.name;
    for (const auto& line : capture.messages()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
  }
  EXPECT_EQ(socks_with_login.targets().back(), "127.0.0.1:" + std::to_string(server.port()));
}

// Proxy URLs carry a login percent-escaped and an IPv6 host in brackets:
// every route decodes the one and unwraps the other, in both modes.
TEST(WsConnector, EscapedProxyLoginsAndIpv6ProxiesWorkOnEveryRoute) {
  test::TestCertificates certificates;
  test::WsTestServer plain;
  test::WsTestServer secure(certificates);
  test::SquidProxy with_login(test::ProxyCredentials{"orvane", "p@ss:w/rd"});
  test::SquidProxy over_ipv6(std::nullopt, "::1");
  const std::string proxies[] = {"http://orvane:p%40ss%3Aw%2Frd@127.0.0.1:" + std::to_string(with_login.port()),
                                 "http://" + over_ipv6.host() + ":" + std::to_string(over_ipv6.port())};
  for (const std::string& proxy : proxies) {
    for (const std::string mode_name : {"manual", "system"}) {
      for (const test::WsTestServer* server : {&plain, &secure}) {
        const std::string name = mode_name + " " + proxy + " to " + server->url("/");
        const bool system = mode_name == "system";
        Mode mode(mode_name, system ? std::nullopt : std::optional(proxy));
        for (const char* variable : {"http_proxy", "https_proxy", "all_proxy"}) {
          if (system) ::setenv(variable, proxy.c_str(), 1);
        }
        auto result = run_exchange({.uri = server->url("/")}, mode.through_proxy(certificates.ca_file().string()),
                                   texts({name}), 1);
        for (const char* variable : {"http_proxy", "https_proxy", "all_proxy"}) ::unsetenv(variable);
        ASSERT_FALSE(result.error) << name << ": " << result.error->message;
        EXPECT_EQ(result.received.at(0).data, name);
      }
    }
  }
}

TEST(WsConnector, ProxiesThatRefuseEndTheAttemptWithTheirMessage) {
  test::WsTestServer server;
  test::SquidProxy squid(test::ProxyCredentials{"orvane", "s3cret"});
  test::TestProxy socks({.protocol = TestProxyOptions::Protocol::socks5,
                         .credentials = test::ProxyCredentials{"orvane", "s3cret"}});
  test::TestProxy rule_2001({.fixed_reply = "HTTP/1.1 403 Forbidden (rule 2001)\r\n\r\n"});
  test::TestProxy lf_only({.fixed_reply = "HTTP/1.1 200 OK\n\n"});
  struct Case {
    std::string name;
    std::string proxy;
    std::string message;
  };
  const Case cases[] = {
      {"wrong squid password", proxy_url("http", squid.port(), "orvane:wrong@"), "代理拒绝连接"},
      {"no squid login", proxy_url("http", squid.port()), "代理拒绝连接"},
      {"wrong socks password", proxy_url("socks5", socks.port(), "orvane:wrong@"),
       "SOCKS5 代理连接失败: password authentication failed"},
      {"socks user without password", proxy_url("socks5", socks.port(), "orvane@"),
       "SOCKS5 代理连接失败: password length must be between 1 and 255 bytes"},
      {"status text with 200 in it", proxy_url("http", rule_2001.port()), "代理拒绝连接"},
      {"reply lines without CR", proxy_url("http", lf_only.port()), "代理连接被关闭"},
  };
  for (const auto& c : cases) {
    Mode mode("manual", c.proxy);
    log::Capture capture;
    auto result = run_exchange({.uri = server.url("/")}, mode.through_proxy());
    ASSERT_TRUE(result.error) << c.name;
    EXPECT_EQ(result.error->message, c.message) << c.name;
  }
  EXPECT_EQ(socks.connections(), 1);  // the user without password never reached it
  EXPECT_TRUE(server.handshakes().empty());

  Mode mode("manual", proxy_url("http", rule_2001.port()));
  log::Capture capture;
  (void)run_exchange({.uri = server.url("/")}, mode.through_proxy());
  EXPECT_THAT(capture.messages(), Contains(HasSubstr("[WSProxy] proxy_connect_rejected mode=manual scheme=http proxy_port=" +
                                                     std::to_string(rule_2001.port()))));
  EXPECT_THAT(capture.messages(), Contains(HasSubstr("status=HTTP/1.1 403 Forbidden (rule 2001)")));
}

TEST(WsConnector, ManualAddressesAreReadAgainBeforeAnyConnection) {
  using config::ProxyMode;
  EXPECT_EQ(proxy_mode_needs_http_client(ProxyMode{ProxyMode::Kind::manual, "socks5://127.0.0.1"}).error().message,
            "代理地址缺少端口");
  EXPECT_EQ(proxy_mode_needs_http_client(ProxyMode{ProxyMode::Kind::manual, "ftp://host:21"}).error().message,
            "不支持的代理协议: ftp");
  EXPECT_TRUE(*proxy_mode_needs_http_client(ProxyMode{ProxyMode::Kind::manual, " HTTPS://proxy.lan "}));
  EXPECT_FALSE(*proxy_mode_needs_http_client(ProxyMode{ProxyMode::Kind::manual, "http://proxy.lan"}));
  EXPECT_TRUE(*proxy_mode_needs_http_client(ProxyMode{ProxyMode::Kind::system, ""}));
  EXPECT_FALSE(*proxy_mode_needs_http_client(ProxyMode{}));
  EXPECT_TRUE(is_websocket_handshake_header("Sec-WebSocket-Protocol"));
  EXPECT_FALSE(is_websocket_handshake_header("Sec-WebSocket-Extensions"));
}

TEST(WsConnector, AddressAndConnectionFailures) {
  test::WsTestServer server;
  const auto closed_port = test::WsTestServer().port();
  Mode mode;
  auto no_host = run_exchange({.uri = "ws://:8080/path"}, mode.through_proxy());
  EXPECT_EQ(no_host.error.value_or(WsConnectError{}).message, "WebSocket 地址缺少主机名");
  auto refused = run_exchange({.uri = "ws://127.0.0.1:" + std::to_string(closed_port) + "/"}, mode.through_proxy());
  EXPECT_EQ(refused.error.value_or(WsConnectError{}).message, "连接失败: Connection refused");
  auto wrong_scheme = run_exchange({.uri = "https://127.0.0.1:" + std::to_string(server.port()) + "/"}, mode.through_proxy());
  EXPECT_EQ(wrong_scheme.error.value_or(WsConnectError{}).message, "URL error: URL scheme not supported");

  core::runtime::Runtime runtime(testing::two_workers());
  auto member = testing::run_task(runtime, [&] { return connect_websocket_via_proxy_member("", mode.through_proxy()); });
  ASSERT_FALSE(member);
  EXPECT_THAT(member.error().message, StartsWith("构建 WebSocket 请求失败: "));
  auto member_ok = testing::run_task(runtime, [&] { return connect_websocket_via_proxy_member(server.url("/"), mode.through_proxy()); });
  ASSERT_TRUE(member_ok) << member_ok.error().message;
  EXPECT_EQ(find_header(as_net(server.handshakes().back()), "Host"), "127.0.0.1:" + std::to_string(server.port()));
}

TEST(WsConnector, LoopbackServersAreReachedDirectlyWhateverTheProxy) {
  test::WsTestServer server;
  test::TestProxy silent({.silent = true});
  Mode manual("manual", proxy_url("http", silent.port()));
  auto result = run_exchange({.uri = server.url("/")}, manual.as_in_production(), texts({"local"}), 1);
  ASSERT_FALSE(result.error) << result.error->message;
  EXPECT_EQ(result.received.at(0).data, "local");
  EXPECT_EQ(silent.connections(), 0);
}

TEST(WsConnector, SystemModeTakesTheDesktopsProxy) {
  test::TestCertificates certificates;
  test::WsTestServer server(certificates);
  test::SquidProxy squid;
  Mode system("system");
  log::Capture capture;
  ::setenv("https_proxy", proxy_url("http", squid.port()).c_str(), 1);
  auto result = run_exchange({.uri = server.url("/")}, system.through_proxy(certificates.ca_file().string()), texts({"via squid"}), 1);
  ::unsetenv("https_proxy");
  ASSERT_FALSE(result.error) << result.error->message;
  EXPECT_EQ(result.received.at(0).data, "via squid");
  const std::string target = "127.0.0.1:" + std::to_string(server.port());
  EXPECT_THAT(capture.messages(), Contains("[WSProxy] route=http_client_ws mode=system target=" + target));
  EXPECT_THAT(capture.messages(), Contains(HasSubstr("[WSProxy] http_client_ws_upgrade_success mode=system target=" + target)));
  EXPECT_THAT(capture.messages(), Contains(HasSubstr("[WSProxy] http_proxy_tunnel_ready mode=system scheme=http")));

  ::setenv("https_proxy", "http://127.0.0.1:1", 1);
  auto unreachable = run_exchange({.uri = server.url("/")}, system.through_proxy(certificates.ca_file().string()));
  ::unsetenv("https_proxy");
  ASSERT_TRUE(unreachable.error);
  EXPECT_THAT(unreachable.error->message, StartsWith("WebSocket 系统代理连接失败: 连接代理失败: "));
}

TEST(WsConnector, AnHttpsProxyCarriesTheConnectionOverTls) {
  test::TestCertificates certificates;
  test::WsTestServer server;
  test::TestProxy proxy({.tls_cert_file = certificates.cert_file().string(), .tls_key_file = certificates.key_file().string()});
  Mode manual("manual", proxy_url("https", proxy.port()));
  log::Capture capture;
  auto result = run_exchange({.uri = server.url("/")}, manual.through_proxy(certificates.ca_file().string()),
                             texts({"inside tls"}), 1);
  ASSERT_FALSE(result.error) << result.error->message;
  EXPECT_EQ(result.received.at(0).data, "inside tls");
  const std::string target = "127.0.0.1:" + std::to_string(server.port());
  EXPECT_THAT(capture.messages(), Contains("[WSProxy] route=http_client_ws mode=manual target=" + target));
  EXPECT_THAT(capture.messages(), Contains(HasSubstr("[WSProxy] http_client_ws_response mode=manual target=" + target +
                                                     " status=101 Switching Protocols")));

  // A refusal on this route keeps status and headers, not the body.
  auto refused = run_exchange({.uri = server.url("/reject")}, manual.through_proxy(certificates.ca_file().string()));
  ASSERT_TRUE(refused.error && refused.error->refusal);
  EXPECT_EQ(refused.error->refusal->status, 401);
  EXPECT_EQ(find_header(refused.error->refusal->headers, "X-Tt-Logid"), "20261217-test");
  EXPECT_EQ(refused.error->refusal->body, "");
  EXPECT_THAT(capture.messages(), Contains(HasSubstr("[WSProxy] http_client_ws_handshake_rejected mode=manual target=" +
                                                     target + " status=401 Unauthorized")));

  // wss through it: TLS to the server inside the TLS to the proxy.
  test::WsTestServer secure_server(certificates);
  auto nested = run_exchange({.uri = secure_server.url("/")}, manual.through_proxy(certificates.ca_file().string()),
                             texts({"tls in tls"}), 1);
  ASSERT_FALSE(nested.error) << nested.error->message;
  ASSERT_EQ(nested.received.size(), 1u) << nested.read_error.value_or("");
  EXPECT_EQ(nested.received[0].data, "tls in tls");

  auto untrusted = run_exchange({.uri = server.url("/")}, manual.through_proxy());
  ASSERT_TRUE(untrusted.error);
  EXPECT_THAT(untrusted.error->message, StartsWith("WebSocket 自定义代理连接失败: TLS error: "));
}

TEST(WsConnector, AbortingTheTaskStopsAConnectAndARead) {
  test::WsTestServer server;
  test::TestProxy silent({.silent = true});
  Mode manual("manual", proxy_url("http", silent.port()));
  core::runtime::Runtime runtime(testing::two_workers());
  auto connecting = runtime.spawn([&]() -> awaitable<void> {
    WsHandshakeRequest request{.uri = server.url("/")};
    (void)co_await connect_websocket_via_proxy(std::move(request), manual.through_proxy());
  });
  while (silent.connections() == 0) std::this_thread::yield();
  connecting.abort();
  (void)std::move(connecting).join();  // returns: the attempt let go of the proxy
  EXPECT_TRUE(server.handshakes().empty());

  Mode direct;
  auto [connected_tx, connected_rx] = core::runtime::oneshot<bool>();
  auto reading = runtime.spawn([&, tx = std::move(connected_tx)]() mutable -> awaitable<void> {
    WsHandshakeRequest request{.uri = server.url("/")};
    auto connection = co_await connect_websocket_via_proxy(std::move(request), direct.through_proxy());
    (void)std::move(tx).send(connection.has_value());
    if (connection) (void)co_await connection->stream->receive_message();  // the server says nothing
  });
  ASSERT_TRUE(connected_rx.recv().value());
  reading.abort();
  (void)std::move(reading).join();  // returns although the server never sends
}

// An abort that lands while a read or a write is completing (a shutdown, a
// time limit) must neither crash nor leave the task hanging. The delays sweep
// the abort across the echo's round trip.
TEST(WsConnector, AbortsRacingACompletingReadOrWriteEndTheTask) {
  test::WsTestServer server;
  Mode direct;
  core::runtime::Runtime runtime(testing::two_workers());
  for (int round = 0; round < 300; ++round) {
    auto [connected_tx, connected_rx] = core::runtime::oneshot<bool>();
    auto echoing = runtime.spawn([&, tx = std::move(connected_tx)]() mutable -> awaitable<void> {
      WsHandshakeRequest request{.uri = server.url("/")};
      auto connection = co_await connect_websocket_via_proxy(std::move(request), direct.through_proxy());
      (void)std::move(tx).send(connection.has_value());
      if (!connection) co_return;
      for (;;) {
        (void)co_await connection->stream->send_message(WebSocketMessage::text_message("echo"));
        (void)co_await connection->stream->receive_message();
      }
    });
    ASSERT_TRUE(connected_rx.recv().value());
    std::this_thread::sleep_for(std::chrono::microseconds(round % 30 * 10));
    echoing.abort();
    EXPECT_EQ(std::move(echoing).join().error().kind, core::runtime::JoinError::Kind::aborted);
  }
}

}  // namespace
}  // namespace orvane::net
