#pragma once
// WebSocket connections of the cloud speech clients: the message stream they
// receive, whatever route the connection took, and the connector's results.
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "net/http_types.h"

namespace orvane::net {

struct CloseFrame {
  std::uint16_t code = 1000;
  std::string reason{};
};

struct WebSocketMessage {
  enum class Kind { text, binary, ping, pong, close, raw_frame };
  Kind kind = Kind::text;
  std::string data{};               // text, or the payload bytes
  std::optional<CloseFrame> close{};  // kind close only; none: no status code

  static WebSocketMessage text_message(std::string text) { return {Kind::text, std::move(text), {}}; }
  static WebSocketMessage binary_message(std::string bytes) { return {Kind::binary, std::move(bytes), {}}; }
  static WebSocketMessage close_message(std::optional<CloseFrame> frame = {}) { return {Kind::close, {}, std::move(frame)}; }
};

// An I/O or protocol failure of an open connection.
struct WsIoError {
  std::string message{};
};

// The message stream of one connection, exclusively owned. One task may
// receive while another sends (the stream runs its I/O on a strand of its
// own); two receives or two sends at once are not allowed. Destroying the
// stream drops the connection without a closing handshake: call close() first
// for one.
class WsMessageStream {
 public:
  virtual ~WsMessageStream() = default;

  // The next message; std::nullopt once the connection has closed.
  virtual boost::asio::awaitable<std::expected<std::optional<WebSocketMessage>, WsIoError>> receive_message() = 0;
  // Lower bound and optional upper bound of the messages still to come.
  std::pair<std::size_t, std::optional<std::size_t>> size_hint() const { return {0, std::nullopt}; }
  virtual bool ready_to_send() const = 0;
  virtual boost::asio::awaitable<std::expected<void, WsIoError>> send_message(WebSocketMessage message) = 0;
  virtual boost::asio::awaitable<std::expected<void, WsIoError>> flush() = 0;
  // Sends a close frame (1000) unless one was sent, and flushes.
  virtual boost::asio::awaitable<std::expected<void, WsIoError>> close() = 0;
};

// The client's opening handshake as a speech client prepares it.
struct WsHandshakeRequest {
  std::string method = "GET";
  std::string uri{};        // ws:// or wss://
  HttpHeaders headers{};    // the service's own headers (keys, tokens) included
};

struct WsHandshakeReply {
  std::uint16_t status = 101;
  HttpHeaders headers{};  // every reply header, in arrival order
};

// A server that answered the opening handshake without switching protocols.
struct WsHttpRefusal {
  std::uint16_t status = 0;
  HttpHeaders headers{};
  std::string body{};
};

struct WsConnectError {
  std::string message{};
  std::optional<WsHttpRefusal> refusal{};
};

struct WsConnection {
  std::unique_ptr<WsMessageStream> stream{};
  WsHandshakeReply reply{};
};

}  // namespace orvane::net
