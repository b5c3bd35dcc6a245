/*
 * Connects a WebSocket by choosing a route from the current proxy mode, getting a byte stream over
 * it, adding TLS for wss and running the opening handshake. Both public entry points lead to
 * connect, which picks tunnel_route (direct, HTTP or SOCKS5) or shared_client_route (the system's
 * proxy or an https proxy). The routes meet again in secure_and_handshake. They differ in their
 * errors: the tunnel route returns them as they come, the shared route puts a prefix before them
 * and redacts them, except for a server's refusal.
 */
#include "net/ws/ws_connector.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>

#include "core/runtime/blocking.h"
#include "core/runtime/time.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "core/proxy_address.h"
#include "net/log_targets.h"
#include "net/proxy_url.h"
#include "net/system_proxy.h"
#include "net/transport_errors.h"
#include "net/ws/proxy_tunnel.h"
#include "net/ws/ws_route.h"

namespace orvane::net {

namespace asio = boost::asio;
using asio::awaitable;
using core::parse_proxy_address;
using detail::Handshake;
using detail::KeepAlive;
using detail::Tcp;
using detail::TargetUri;
using std::chrono::steady_clock;

namespace {
// Covers the TCP connection to an http proxy and its CONNECT together, as
// connect_http_proxy_tunnel sets no limit itself. Direct and SOCKS5 connections bring their own.
constexpr auto kProxyPhaseLimit = std::chrono::seconds(10);

long long elapsed_ms(steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - since).count();
}

std::unexpected<WsConnectError> failure(std::string_view message) {
  return std::unexpected(detail::ws_connect_error(message));
}

// A call, not `{}`: a braced temporary inside co_await is destroyed twice by g++ 12.
KeepAlive nothing_to_keep_alive() { return {}; }

// TLS for wss, then the opening handshake, over a stream to the server.
awaitable<WsConnectResult> secure_and_handshake(detail::AnyByteStream next, KeepAlive keep_alive, const Handshake& step) {
  // A ws stream goes to the handshake as it is. Schemes other than ws and wss are refused here,
  // after the stream has been opened.
  if (step.uri.scheme == "ws") co_return co_await detail::handshake_on(std::move(next), std::move(keep_alive), step);
  if (step.uri.scheme != "wss") co_return failure("URL error: URL scheme not supported");
  auto context = detail::tls_context(step.settings.ca_file);
  // TLS is started with the server's own name, even when the bytes pass through a proxy.
  auto tls = co_await detail::start_tls(std::move(next), step.uri.bare_host(), context);
  if (!tls) co_return failure(tls.error());
  // The context goes along with the stream in keep_alive, since this frame, which holds it now,
  // ends with the handshake.
  keep_alive.push_back(context);
  co_return co_await detail::handshake_on(std::move(*tls), std::move(keep_alive), step);
}

// Gives the proxy's name in messages for the user; a label other than the two known ones gets the
// general word.
std::string_view proxy_label(std::string_view mode_label) {
  if (mode_label == "system") return "系统代理";
  if (mode_label == "manual") return "自定义代理";
  return "代理";
}

// The tunnel routes: direct TCP, HTTP CONNECT or SOCKS5.
awaitable<std::expected<Tcp::socket, WsConnectError>> open_proxy_route_stream(const ProxyMode& mode,
                                                                              const TargetUri& uri,
                                                                              const std::string& mode_label) {
  // Both modes connect directly here; no system proxy is looked up for automatic.
  if (mode.kind == ProxyMode::Kind::automatic || mode.kind == ProxyMode::Kind::none) {
    log::debug(kWsProxyLog, "[WSProxy] route=direct mode={} target={}", mode_label, uri.host_port());
    co_return co_await detail::connect_direct_tcp(uri.bare_host(), uri.port);
  }
  // A guard: connect sends system mode to shared_client_route, or past this function when a
  // loopback host bypasses the proxy. The https check further down is the same kind of guard.
  if (mode.kind == ProxyMode::Kind::system) co_return failure("系统代理模式必须通过 HTTP 客户端 WebSocket 路由连接");
  auto address = parse_proxy_address(mode.manual_url);
  if (!address) co_return failure(address.error());
  log::debug(kWsProxyLog, "[WSProxy] route=proxy mode={} scheme={} proxy_port={} target={}", mode_label, address->scheme,
             address->port, uri.host_port());
  // attempt refers to *address instead of copying it, so address must stay in this frame until the
  // awaited call has ended.
  const detail::ProxyAttempt attempt{*address, mode_label, uri.bare_host(), uri.port};
  // Both spellings behave alike: a host name goes to the proxy unresolved, and only the proxy's
  // own name is resolved here.
  if (address->scheme == "socks5" || address->scheme == "socks5h") co_return co_await detail::connect_socks5_proxy(attempt);
  if (address->scheme == "https") co_return failure("HTTPS 代理必须通过 HTTP 客户端 WebSocket 路由连接");
  if (address->scheme != "http") co_return failure("不支持的代理协议: " + address->scheme);
  const auto started = steady_clock::now();
  auto tunnel = co_await core::runtime::timeout(kProxyPhaseLimit, detail::connect_http_proxy_tunnel(attempt));
  // The outer result is empty on a time-out, the inner one holds the socket or the error. Reading
  // the inner one first would be invalid after a time-out.
  if (!tunnel) co_return failure("HTTP 代理连接超时");
  if (!*tunnel) co_return std::unexpected(std::move(tunnel->error()));
  log::debug(kWsProxyLog, "[WSProxy] http_proxy_connect_success mode={} scheme={} proxy_port={} target={} elapsed_ms={}",
             mode_label, address->scheme, address->port, uri.host_port(), elapsed_ms(started));
  co_return std::move(**tunnel);
}

awaitable<WsConnectResult> tunnel_route(const ProxyMode& mode, const std::string& mode_label, bool bypass,
                                        const Handshake& step, steady_clock::time_point start) {
  const auto route_start = steady_clock::now();
  // A socket has no default constructor, so the variable starts out as an error; both branches
  // below replace it.
  std::expected<Tcp::socket, WsConnectError> stream = std::unexpected(WsConnectError{});
  if (bypass) {
    log::debug(kWsProxyLog, "[WSProxy] route=direct mode={} target={}", mode_label, step.uri.host_port());
    stream = co_await detail::connect_direct_tcp(step.uri.bare_host(), step.uri.port);
  } else {
    stream = co_await open_proxy_route_stream(mode, step.uri, mode_label);
  }
  if (!stream) co_return std::unexpected(std::move(stream.error()));
  // elapsed_ms counts from the start of the present step, total_ms from the start of the whole
  // connection attempt. The log lines below keep to the same split.
  log::debug(kWsProxyLog, "[WSProxy] stream_ready route=tunnel mode={} target={} elapsed_ms={} total_ms={}", mode_label,
             step.uri.host_port(), elapsed_ms(route_start), elapsed_ms(start));
  const auto handshake_start = steady_clock::now();
  auto connected = co_await secure_and_handshake(detail::byte_stream(std::move(*stream)), nothing_to_keep_alive(), step);
  if (!connected) {
    log::warn(kWsProxyLog, "[WSProxy] ws_handshake_failed route=tunnel mode={} target={} elapsed_ms={} total_ms={} error={}",
              mode_label, step.uri.host_port(), elapsed_ms(handshake_start), elapsed_ms(start), connected.error().message);
    // The error goes back unchanged, with any refusal and its body, unlike in shared_client_route.
    co_return std::move(connected);
  }
  log::info(kWsProxyLog, "[WSProxy] ws_handshake_success route=tunnel mode={} target={} status={} {} elapsed_ms={} total_ms={}",
            mode_label, step.uri.host_port(), connected->reply.status, reason_phrase(connected->reply.status),
            elapsed_ms(handshake_start), elapsed_ms(start));
  co_return std::move(connected);
}

// The shared client's route: the desktop's proxy (mode "system") or TLS to
// an https proxy, then CONNECT, TLS to the server and the handshake.
awaitable<WsConnectResult> shared_client_route(const ProxyMode& mode, const std::string& mode_label,
                                               const Handshake& step, steady_clock::time_point start) {
  const std::string target = step.uri.host_port();
  log::debug(kWsProxyLog, "[WSProxy] route=http_client_ws mode={} target={}", mode_label, target);
  // Checked before the proxy lookup and any network traffic, so a bad method costs no connection.
  if (!is_http_token(step.request.method)) co_return failure("WebSocket 请求方法无效: invalid HTTP method");
  const auto send_start = steady_clock::now();
  // Used for failures before the handshake with the server begins. The text is redacted once, and
  // both the log and the caller get that form.
  auto send_failed = [&](const std::string& text) {
    const std::string redacted = redact_error_urls(text);
    log::warn(kWsProxyLog, "[WSProxy] http_client_ws_send_failed mode={} target={} elapsed_ms={} total_ms={} error={}",
              mode_label, target, elapsed_ms(send_start), elapsed_ms(start), redacted);
    return std::unexpected(WsConnectError{"WebSocket " + std::string(proxy_label(mode_label)) + "连接失败: " + redacted, {}});
  };

  // For a manual proxy this is the final address; in system mode the lookup below replaces it, and
  // an empty result means a direct connection.
  std::string proxy_url = mode.manual_url;
  if (mode.kind == ProxyMode::Kind::system) {
    // The lookup asks for an ordinary web address, so wss becomes https and ws becomes http. The
    // lambda owns its string, as it runs apart from this coroutine.
    auto lookup = [url = (step.uri.scheme == "wss" ? "https://" : "http://") + target + "/"] {
      return resolve_system_proxy(url);
    };
    // The lookup may block, so it is moved off the coroutine's executor, which other connections
    // may be sharing.
    proxy_url = co_await core::runtime::spawn_blocking(std::move(lookup));
  }

  KeepAlive keep_alive;
  // Each branch below either returns or fills this, which is what makes the later dereference
  // valid. A new branch has to do the same.
  std::optional<WsConnectResult> connected;
  // Set after the proxy lookup but before connecting, so the upgrade times include TCP, the proxy
  // and TLS. send_start also includes the lookup.
  const auto upgrade_start = steady_clock::now();
  if (proxy_url.empty()) {
    auto stream = co_await detail::connect_direct_tcp(step.uri.bare_host(), step.uri.port);
    if (!stream) co_return send_failed(stream.error().message);
    connected = co_await secure_and_handshake(detail::byte_stream(std::move(*stream)), nothing_to_keep_alive(), step);
  } else {
    auto address = parse_proxy_address(proxy_url);
    if (!address) co_return send_failed(address.error());
    const detail::ProxyAttempt attempt{*address, mode_label, step.uri.bare_host(), step.uri.port};
    // Only a system lookup leads to the SOCKS5 and http branches: connect sends a manual proxy
    // here only when its scheme is https.
    if (address->scheme == "socks5" || address->scheme == "socks5h") {
      auto stream = co_await detail::connect_socks5_proxy(attempt);
      if (!stream) co_return send_failed(stream.error().message);
      connected = co_await secure_and_handshake(detail::byte_stream(std::move(*stream)), nothing_to_keep_alive(), step);
    } else if (address->scheme == "http") {
      auto stream = co_await core::runtime::timeout(kProxyPhaseLimit, detail::connect_http_proxy_tunnel(attempt));
      if (!stream) co_return send_failed("HTTP 代理连接超时");
      if (!*stream) co_return send_failed(stream->error().message);
      connected = co_await secure_and_handshake(detail::byte_stream(std::move(**stream)), nothing_to_keep_alive(), step);
    } else {
      // Order matters: TCP to the proxy, TLS under the proxy's name, CONNECT inside that TLS, and
      // only then the server's own TLS and handshake on the same stream.
      auto tcp = co_await detail::connect_direct_tcp(attempt.proxy_host(), address->port);
      if (!tcp) co_return send_failed(tcp.error().message);
      auto context = detail::tls_context(step.settings.ca_file);
      auto tls = co_await detail::start_tls(detail::byte_stream(std::move(*tcp)), attempt.proxy_host(), context);
      if (!tls) co_return send_failed(tls.error());
      auto tunnel = co_await detail::http_connect_exchange(*tls, attempt, upgrade_start);
      if (!tunnel) co_return send_failed(tunnel.error().message);
      // The outer context has to be handed on as well, because the tunnel runs inside it. With
      // wss, secure_and_handshake adds a second one, so keep_alive ends with two entries; with ws
      // it stays at one.
      keep_alive.push_back(context);
      connected = co_await secure_and_handshake(std::move(*tls), std::move(keep_alive), step);
    }
  }

  auto& result = *connected;
  // Three outcomes are possible: success, a refusal with the server's status, or a failure with no
  // answer. Only the first two have a status to log.
  if (result || result.error().refusal) {
    const unsigned status = result ? result->reply.status : result.error().refusal->status;
    log::info(kWsProxyLog, "[WSProxy] http_client_ws_response mode={} target={} status={} {} elapsed_ms={} total_ms={}",
              mode_label, target, status, reason_phrase(status), elapsed_ms(send_start), elapsed_ms(start));
  }
  if (!result && result.error().refusal) {
    const unsigned status = result.error().refusal->status;
    log::warn(kWsProxyLog, "[WSProxy] http_client_ws_handshake_rejected mode={} target={} status={} {}", mode_label, target,
              status, reason_phrase(status));
    result.error().refusal->body.clear();  // this route keeps status and headers only
    // A refusal returns without the prefix used below, so the caller can still read its status and
    // headers.
    co_return std::move(result);
  }
  if (!result) {
    const std::string redacted = redact_error_urls(result.error().message);
    log::warn(kWsProxyLog, "[WSProxy] http_client_ws_upgrade_failed mode={} target={} elapsed_ms={} total_ms={} error={}",
              mode_label, target, elapsed_ms(upgrade_start), elapsed_ms(start), redacted);
    // Builds a new error from the redacted text, with no refusal in it.
    co_return std::unexpected(WsConnectError{"WebSocket " + std::string(proxy_label(mode_label)) + "升级失败: " + redacted, {}});
  }
  log::info(kWsProxyLog, "[WSProxy] http_client_ws_upgrade_success mode={} target={} elapsed_ms={} total_ms={}", mode_label,
            target, elapsed_ms(upgrade_start), elapsed_ms(start));
  co_return std::move(result);
}

awaitable<WsConnectResult> connect(WsHandshakeRequest request, WsConnectSettings settings, steady_clock::time_point start) {
  auto uri = detail::parse_target(request.uri);
  // An address that does not parse and one without a host get the same message.
  if (!uri || uri->host.empty()) co_return failure("WebSocket 地址缺少主机名");
  const HttpClientSets& clients = settings.clients ? *settings.clients : http_clients();
  // The mode is read once and kept, so a change of settings during the attempt cannot mix two
  // routes.
  const ProxyMode mode = clients.current_proxy_mode();
  const std::string mode_label(proxy_mode_name(mode));
  auto needs_http_client = proxy_mode_needs_http_client(mode);
  // A manual address that does not parse ends the attempt here, also for a loopback host, since
  // the bypass is decided afterwards.
  if (!needs_http_client) co_return std::unexpected(std::move(needs_http_client.error()));
  // Stays false for automatic and none, which go direct anyway, so it is true only when a
  // configured proxy is really being skipped.
  const bool bypass = settings.bypass_proxy_for_loopback && mode.kind != ProxyMode::Kind::automatic &&
                      mode.kind != ProxyMode::Kind::none && is_loopback_host(uri->host);
  const Handshake step{*uri, request, settings};
  // System mode to a remote host takes the shared route, and so does a manual https proxy. With
  // the bypass on, the same modes to a loopback host go direct through tunnel_route. The routes
  // take mode, mode_label and step by reference, and this frame holds them until the route ends.
  if (*needs_http_client && !bypass) co_return co_await shared_client_route(mode, mode_label, step, start);
  co_return co_await tunnel_route(mode, mode_label, bypass, step, start);
}

}  // namespace

bool is_websocket_handshake_header(std::string_view name) {
  // Entries must be in lower case, because the name is lowered before the search:
  // "Sec-WebSocket-Key" matches, "Sec-WebSocket-Extensions" is not in the list.
  static constexpr std::array<std::string_view, 7> kNames = {"host", "upgrade", "connection", "sec-websocket-key",
                                                             "sec-websocket-accept", "sec-websocket-version",
                                                             "sec-websocket-protocol"};
  std::string lower(name);
  // The unsigned char parameter matters: tolower is undefined for the negative values a plain char
  // can have.
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::ranges::find(kNames, lower) != kNames.end();
}

std::expected<bool, WsConnectError> proxy_mode_needs_http_client(const ProxyMode& mode) {
  // Only manual needs its address read. There is no default, so a new Kind would also leave the
  // switch and be treated as manual.
  switch (mode.kind) {
    case ProxyMode::Kind::system: return true;
    case ProxyMode::Kind::automatic:
    case ProxyMode::Kind::none: return false;
    case ProxyMode::Kind::manual: break;
  }
  auto address = parse_proxy_address(mode.manual_url);
  // A bad address is an error, not false, so connect stops instead of choosing a route for it.
  if (!address) return failure(address.error());
  return address->scheme == "https";
}

awaitable<WsConnectResult> connect_websocket_via_proxy(WsHandshakeRequest request, WsConnectSettings settings) {
  // The clock starts when the coroutine first runs, which is when it is awaited and not when it is
  // called.
  co_return co_await connect(std::move(request), std::move(settings), steady_clock::now());
}

awaitable<WsConnectResult> connect_websocket_via_proxy_member(std::string url, WsConnectSettings settings) {
  const auto start = steady_clock::now();
  // Parsed here only so that a bad URL gets its own message with the parser's reason; connect
  // parses it again and also checks the host.
  auto uri = detail::parse_target(url);
  if (!uri) co_return failure("构建 WebSocket 请求失败: " + uri.error());
  WsHandshakeRequest request;
  request.uri = std::move(url);
  // Passes on the start taken above, so total_ms includes the first parse.
  co_return co_await connect(std::move(request), std::move(settings), start);
}

}  // namespace orvane::net
