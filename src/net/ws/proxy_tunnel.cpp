/*
 * Opens a TCP socket to a target directly, through a SOCKS5 proxy or through an HTTP proxy's
 * CONNECT, and returns it once the next byte on it belongs to the target. The three paths share
 * open_tcp; its system_error becomes an error text one level up, except for an abort, which keeps
 * unwinding to the enclosing time limit. The direct and SOCKS5 paths set their own limit, while
 * the HTTP path runs under its caller's. A ProxyAttempt travels by reference through these
 * coroutines, so it and the ProxyAddress it refers to must outlive the awaited call.
 */
#include "net/ws/proxy_tunnel.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>
#include <curl/curl.h>

#include <array>
#include <chrono>

#include "core/base64.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"
#include "net/log_targets.h"
#include "net/ws/rethrow_if_aborted.h"

namespace orvane::net::detail {

namespace asio = boost::asio;
using asio::awaitable;
using std::chrono::steady_clock;

namespace {
// One budget for a whole phase: name resolution, the tries of the addresses and, for SOCKS5, the
// exchange share these 10 seconds.
constexpr auto kPhaseLimit = std::chrono::seconds(10);
// The header end is tested before this limit, so a reply of exactly 8193 bytes that ends in a
// blank line still passes; without one it fails at that size.
constexpr std::size_t kReplyLimit = 8193;

// The cast truncates, so 1.9 ms is logged as 1. The steady clock keeps the figure right when the
// wall clock is set.
long long elapsed_ms(steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - since).count();
}

// "[::1]" becomes "::1". A host without both brackets, or a bare "[]", comes back unchanged.
std::string without_brackets(const std::string& host) {
  return host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
}

// Turns "a%40b" into "a@b". The decoded length comes from curl rather than from a terminator, so a
// decoded zero byte does not cut the result short. If curl returns null, the text is used as
// written.
std::string percent_decoded(const std::string& text) {
  int length = 0;
  char* decoded = curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length);
  if (!decoded) return text;
  std::string result(decoded, static_cast<std::size_t>(length));
  // The buffer belongs to curl's allocator, so it is released with curl_free after the copy is
  // made.
  curl_free(decoded);
  return result;
}

std::unexpected<WsConnectError> failure(std::string_view message) { return std::unexpected(ws_connect_error(message)); }

// Resolves and connects, trying the addresses in turn; throws system_error.
awaitable<Tcp::socket> open_tcp(const std::string& host, std::uint16_t port) {
  auto executor = co_await asio::this_coro::executor;
  Tcp::resolver resolver(executor);
  auto endpoints = co_await resolver.async_resolve(host, std::to_string(port), asio::use_awaitable);
  Tcp::socket socket(executor);
  // Tries the resolved endpoints in order and throws only when none of them accepts; the error is
  // then that of the last try.
  co_await asio::async_connect(socket, endpoints, asio::use_awaitable);
  co_return socket;
}

// Takes the host by value because an awaitable starts only when awaited: the copy lives in the
// coroutine frame, whatever happens to the caller's string.
awaitable<std::expected<Tcp::socket, std::string>> try_open_tcp(std::string host, std::uint16_t port) {
  try {
    // The co_await has to stand inside the try block; returning the awaitable itself would let the
    // exception pass by this handler.
    co_return co_await open_tcp(host, port);
  } catch (const boost::system::system_error& error) {
    // An abort leaves as an exception here, so the timeout around this call reports a time-out
    // instead of a failed connection.
    rethrow_if_aborted(error.code());
    co_return std::unexpected(error.code().message());
  }
}

std::string socks_reply_text(std::uint8_t code) {
  switch (code) {
    case 1: return "general SOCKS server failure";
    case 2: return "connection not allowed by ruleset";
    case 3: return "network unreachable";
    case 4: return "host unreachable";
    case 5: return "connection refused";
    case 6: return "TTL expired";
    case 7: return "command not supported";
    case 8: return "address type not supported";
    default: return "unknown SOCKS reply " + std::to_string(code);
  }
}

// The SOCKS5 exchange on a connected socket; throws system_error on I/O
// failures, returns the refusal's text otherwise.
awaitable<std::optional<std::string>> socks5_exchange(Tcp::socket& socket, const ProxyAttempt& attempt) {
  // The user name alone decides: a password without a user name is not offered.
  const bool login = !attempt.proxy.username.empty();
  const std::string user = attempt.username();
  const std::string password = attempt.password();
  // Offers exactly one method, 0x02 (user and password) with a login or 0x00 (none) without.
  const std::array<std::uint8_t, 3> greeting{0x05, 0x01, static_cast<std::uint8_t>(login ? 0x02 : 0x00)};
  co_await asio::async_write(socket, asio::buffer(greeting), asio::use_awaitable);
  std::array<std::uint8_t, 2> method{};
  co_await asio::async_read(socket, asio::buffer(method), asio::use_awaitable);
  if (method[0] != 0x05) co_return "invalid response version";
  if (method[1] == 0xFF) co_return "no acceptable auth methods";
  // A proxy may answer a login offer with 0x00, and the exchange then goes on without sending the
  // login. An answer of 0x02 when no login is set ends in the branch below as "unsupported auth
  // method 2".
  if (method[1] == 0x02 && login) {
    // Each length is sent as one byte. connect_socks5_proxy has checked both for 1 to 255 before
    // connecting, so the casts lose nothing; another caller would have to do the same.
    std::string request{static_cast<char>(0x01), static_cast<char>(user.size())};
    request += user;
    request += static_cast<char>(password.size());
    request += password;
    co_await asio::async_write(socket, asio::buffer(request), asio::use_awaitable);
    std::array<std::uint8_t, 2> status{};
    co_await asio::async_read(socket, asio::buffer(status), asio::use_awaitable);
    if (status[1] != 0x00) co_return "password authentication failed";
  } else if (method[1] != 0x00) {
    co_return "unsupported auth method " + std::to_string(method[1]);
  }

  // The brace list makes a string of three bytes that keeps the trailing zero; a string literal
  // would stop at it.
  std::string request{0x05, 0x01, 0x00};
  boost::system::error_code not_ip;
  // The error_code overload reports a host name through not_ip instead of throwing, since a name
  // is an ordinary case here.
  const auto address = asio::ip::make_address(attempt.host, not_ip);
  if (!not_ip && address.is_v4()) {
    request += static_cast<char>(0x01);
    const auto bytes = address.to_v4().to_bytes();
    request.append(bytes.begin(), bytes.end());
  } else if (!not_ip) {
    request += static_cast<char>(0x04);
    const auto bytes = address.to_v6().to_bytes();
    request.append(bytes.begin(), bytes.end());
  } else {
    // The name's length has to fit in one byte. It is checked here because the host, unlike the
    // login, is not checked before the connection.
    if (attempt.host.size() > 255) co_return "domain name too long";
    request += static_cast<char>(0x03);
    request += static_cast<char>(attempt.host.size());
    request += attempt.host;  // resolved by the proxy
  }
  // High byte first: port 443 is 0x01BB and goes out as 0x01, 0xBB.
  request += static_cast<char>(attempt.port >> 8);
  request += static_cast<char>(attempt.port & 0xFF);
  co_await asio::async_write(socket, asio::buffer(request), asio::use_awaitable);

  std::array<std::uint8_t, 4> reply{};
  co_await asio::async_read(socket, asio::buffer(reply), asio::use_awaitable);
  if (reply[0] != 0x05) co_return "invalid response version";
  if (reply[1] != 0x00) co_return socks_reply_text(reply[1]);
  // The proxy's bound address is of no use here but must be read to its end, or its bytes would
  // appear at the start of the tunnelled stream.
  std::size_t bound_length = 0;
  if (reply[3] == 0x01) {
    bound_length = 4;
  } else if (reply[3] == 0x04) {
    bound_length = 16;
  } else if (reply[3] == 0x03) {
    // A domain name carries its own length in a leading byte, which has to be read before the rest
    // can be sized.
    std::uint8_t length = 0;
    co_await asio::async_read(socket, asio::buffer(&length, 1), asio::use_awaitable);
    bound_length = length;
  } else {
    co_return "invalid address type";
  }
  // Two more bytes for the port: an IPv4 reply leaves 4 + 2 = 6 bytes to read.
  std::vector<std::uint8_t> bound(bound_length + 2);
  co_await asio::async_read(socket, asio::buffer(bound), asio::use_awaitable);
  co_return std::nullopt;
}

bool valid_login_length(std::size_t length) { return length >= 1 && length <= 255; }

// The status code of the reply's first line ("HTTP/1.1 200 Connection established").
std::optional<unsigned> status_code(std::string_view line) {
  // In "HTTP/1.1 200 OK" the space is at 8, so the digits are at 9 to 11 and position 12 must be a
  // space or the end of the line. "HTTP/1.1 200" passes with its 12 characters, "HTTP/1.1 2000"
  // does not.
  if (!line.starts_with("HTTP/")) return std::nullopt;
  const auto space = line.find(' ');
  if (space == std::string_view::npos || line.size() < space + 4) return std::nullopt;
  const std::string_view digits = line.substr(space + 1, 3);
  if (!std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  if (line.size() > space + 4 && line[space + 4] != ' ') return std::nullopt;
  // stoi cannot throw here, because the text is known to be three decimal digits.
  return static_cast<unsigned>(std::stoi(std::string(digits)));
}

}  // namespace

std::string ProxyAttempt::target() const {
  // A colon occurs in an IPv6 literal but not in a name or an IPv4 address: "::1" with port 443
  // gives "[::1]:443".
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string ProxyAttempt::proxy_host() const { return without_brackets(proxy.host); }
std::string ProxyAttempt::username() const { return percent_decoded(proxy.username); }
// A missing password reads as an empty one. HTTP sends it so, while SOCKS5 rejects it for its
// length.
std::string ProxyAttempt::password() const { return percent_decoded(proxy.password.value_or("")); }

// Leaves the second member empty: these errors arise on the way to the server and carry no answer
// from it.
WsConnectError ws_connect_error(std::string_view message) {
  return WsConnectError{std::string(core::trim_white_space(message)), std::nullopt};
}

awaitable<std::expected<Tcp::socket, WsConnectError>> connect_direct_tcp(std::string host, std::uint16_t port) {
  const auto start = steady_clock::now();
  const std::string target = host + ":" + std::to_string(port);
  // The result has two layers: the outer one is empty when the time ran out, the inner one holds
  // the socket or the error text. Test them in that order.
  auto connected = co_await core::runtime::timeout(kPhaseLimit, try_open_tcp(host, port));
  if (!connected) {
    log::warn(kWsProxyLog, "[WSProxy] direct_tcp_connect_timeout target={} elapsed_ms={}", target, elapsed_ms(start));
    co_return failure("连接超时");
  }
  if (!*connected) {
    log::warn(kWsProxyLog, "[WSProxy] direct_tcp_connect_failed target={} elapsed_ms={} error={}", target,
              elapsed_ms(start), connected->error());
    co_return failure("连接失败: " + connected->error());
  }
  log::debug(kWsProxyLog, "[WSProxy] direct_tcp_connect_success target={} elapsed_ms={}", target, elapsed_ms(start));
  co_return std::move(**connected);
}

awaitable<std::expected<Tcp::socket, WsConnectError>> connect_socks5_proxy(const ProxyAttempt& attempt) {
  const auto start = steady_clock::now();
  const auto& proxy = attempt.proxy;
  auto fail_socks = [&](const std::string& text) {
    log::warn(kWsProxyLog, "[WSProxy] proxy_connect_failed mode={} scheme={} proxy_port={} error={}", attempt.mode_label,
              proxy.scheme, proxy.port, text);
    return failure("SOCKS5 代理连接失败: " + text);
  };
  if (!proxy.username.empty()) {
    // Measures the decoded text, since that is what is sent: "a%40b" counts as 3 bytes, not 5.
    // Both checks come before any connection is opened.
    if (!valid_login_length(attempt.username().size())) {
      co_return fail_socks("username length must be between 1 and 255 bytes");
    }
    if (!valid_login_length(attempt.password().size())) {
      co_return fail_socks("password length must be between 1 and 255 bytes");
    }
  }
  // The lambda has a name so that it outlives its coroutine, which reaches attempt through the
  // lambda's capture; a temporary could be gone while the coroutine is still suspended.
  auto attempt_socks = [&attempt]() -> awaitable<std::expected<Tcp::socket, std::string>> {
    try {
      Tcp::socket socket = co_await open_tcp(attempt.proxy_host(), attempt.proxy.port);
      if (auto refused = co_await socks5_exchange(socket, attempt)) co_return std::unexpected(*refused);
      co_return socket;
    } catch (const boost::system::system_error& error) {
      rethrow_if_aborted(error.code());
      co_return std::unexpected(error.code().message());
    }
  };
  auto connected = co_await core::runtime::timeout(kPhaseLimit, attempt_socks());
  if (!connected) co_return failure("SOCKS5 代理连接超时");
  if (!*connected) co_return fail_socks(connected->error());
  log::debug(kWsProxyLog, "[WSProxy] socks_proxy_connect_success mode={} scheme={} proxy_port={} target={} elapsed_ms={}",
             attempt.mode_label, proxy.scheme, proxy.port, attempt.target(), elapsed_ms(start));
  co_return std::move(**connected);
}

template <class Stream>
awaitable<std::expected<void, WsConnectError>> http_connect_exchange(Stream& stream, const ProxyAttempt& attempt,
                                                                      steady_clock::time_point started) {
  const auto& proxy = attempt.proxy;
  std::string request = "CONNECT " + attempt.target() + " HTTP/1.1\r\nHost: " + attempt.target() + "\r\n";
  if (!proxy.username.empty()) {
    // The login is decoded before it is encoded: user "a%40b" with password "c" is sent as the
    // Base64 of "a@b:c".
    request += "Proxy-Authorization: Basic " + core::base64_encode(attempt.username() + ":" + attempt.password()) + "\r\n";
  }
  request += "\r\n";
  try {
    const std::size_t written = co_await asio::async_write(stream, asio::buffer(request), asio::use_awaitable);
    // Thrown inside the try block so that an empty write takes the same log and error path as a
    // failed one.
    if (written == 0) throw boost::system::system_error(asio::error::broken_pipe);
  } catch (const boost::system::system_error& error) {
    rethrow_if_aborted(error.code());
    log::warn(kWsProxyLog, "[WSProxy] proxy_handshake_failed mode={} scheme={} proxy_port={} error={}", attempt.mode_label,
              proxy.scheme, proxy.port, error.code().message());
    co_return failure("代理握手失败: " + error.code().message());
  }
  std::string reply;
  for (;;) {
    char byte = 0;
    boost::system::error_code error;
    // The error is redirected into a variable because the end of the stream gets its own message
    // here, apart from other read errors.
    const std::size_t read = co_await asio::async_read(stream, asio::buffer(&byte, 1),
                                                       asio::redirect_error(asio::use_awaitable, error));
    rethrow_if_aborted(error);
    if (error == asio::error::eof || (!error && read == 0)) co_return failure("代理连接被关闭");
    if (error) co_return failure("代理响应读取失败: " + error.message());
    reply += byte;
    if (reply.size() >= 4 && reply.ends_with("\r\n\r\n")) break;
    if (reply.size() >= kReplyLimit) co_return failure("代理响应异常");
  }
  // The views point into reply, which must not change while they are in use. The loop ended on a
  // blank line, so a line feed is always found.
  std::string_view first_line(reply);
  first_line = first_line.substr(0, first_line.find('\n'));
  if (first_line.ends_with('\r')) first_line.remove_suffix(1);
  // An unreadable first line gives no code, which also differs from 200 and so counts as a
  // rejection. A reply of just two line ends has an empty first line and is logged as "unknown".
  if (status_code(first_line) != 200u) {
    log::warn(kWsProxyLog, "[WSProxy] proxy_connect_rejected mode={} scheme={} proxy_port={} elapsed_ms={} status={}",
              attempt.mode_label, proxy.scheme, proxy.port, elapsed_ms(started),
              first_line.empty() ? std::string_view("unknown") : first_line);
    co_return failure("代理拒绝连接");
  }
  log::debug(kWsProxyLog, "[WSProxy] http_proxy_tunnel_ready mode={} scheme={} proxy_port={} target={} elapsed_ms={}",
             attempt.mode_label, proxy.scheme, proxy.port, attempt.target(), elapsed_ms(started));
  co_return std::expected<void, WsConnectError>{};
}

// The template's body is in this .cpp file, so other files can link only against the stream types
// instantiated here; a new stream type needs its own line.
template awaitable<std::expected<void, WsConnectError>> http_connect_exchange<Tcp::socket>(
    Tcp::socket&, const ProxyAttempt&, steady_clock::time_point);
template awaitable<std::expected<void, WsConnectError>> http_connect_exchange<AnyByteStream>(
    AnyByteStream&, const ProxyAttempt&, steady_clock::time_point);

awaitable<std::expected<Tcp::socket, WsConnectError>> connect_http_proxy_tunnel(const ProxyAttempt& attempt) {
  const auto started = steady_clock::now();
  const auto& proxy = attempt.proxy;
  // No time limit is set here or in the exchange below, so callers wrap this whole function in
  // one.
  auto connected = co_await try_open_tcp(attempt.proxy_host(), proxy.port);
  if (!connected) {
    log::warn(kWsProxyLog, "[WSProxy] proxy_connect_failed mode={} scheme={} proxy_port={} error={}", attempt.mode_label,
              proxy.scheme, proxy.port, connected.error());
    co_return failure("连接代理失败: " + connected.error());
  }
  log::debug(kWsProxyLog, "[WSProxy] http_proxy_tcp_connected mode={} scheme={} proxy_port={} target={} elapsed_ms={}",
             attempt.mode_label, proxy.scheme, proxy.port, attempt.target(), elapsed_ms(started));
  auto tunnel = co_await http_connect_exchange(*connected, attempt, started);
  if (!tunnel) co_return std::unexpected(std::move(tunnel.error()));
  // The socket stayed in this frame while the exchange used it by reference, and is given away
  // only after the exchange has succeeded.
  co_return std::move(*connected);
}

}  // namespace orvane::net::detail
