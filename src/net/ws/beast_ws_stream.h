#pragma once
// WsMessageStream over Boost.Beast on any byte stream (plain TCP, TLS, TLS
// inside a TLS tunnel). Only ws_transport.cpp includes this header.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <memory>
#include <vector>

#include "net/http_types.h"
#include "net/ws/any_byte_stream.h"
#include "net/ws/rethrow_if_aborted.h"
#include "net/ws/ws_types.h"

namespace orvane::net::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

inline constexpr std::size_t kMaxMessageBytes = 64 * 1024 * 1024;

class BeastWsStream final : public WsMessageStream {
 public:
  // `keep_alive` holds what the stream's layers borrow (TLS contexts).
  BeastWsStream(AnyByteStream next, std::vector<std::shared_ptr<void>> keep_alive)
      : keep_alive_(std::move(keep_alive)), ws_(std::move(next)), strand_(asio::make_strand(ws_.get_executor())) {
    ws_.read_message_max(kMaxMessageBytes);
    ws_.auto_fragment(false);
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      if (kind == websocket::frame_type::ping) {
        controls_.push_back({WebSocketMessage::Kind::ping, std::string(payload), {}});
      } else if (kind == websocket::frame_type::pong) {
        controls_.push_back({WebSocketMessage::Kind::pong, std::string(payload), {}});
      }
    });
  }

  // The opening handshake; `headers` are the service's own (handshake-owned
  // names already removed).
  asio::awaitable<std::expected<WsHandshakeReply, WsConnectError>> handshake(std::string host_header, std::string target,
                                                                             HttpHeaders headers) {
    ws_.set_option(websocket::stream_base::decorator([headers = std::move(headers)](websocket::request_type& request) {
      for (const auto& header : headers) request.insert(header.name, header.value);
    }));
    websocket::response_type response;
    beast::error_code error;
    co_await ws_.async_handshake(response, host_header, target, asio::redirect_error(asio::use_awaitable, error));
    rethrow_if_aborted(error);
    HttpHeaders reply_headers;
    for (const auto& field : response) {
      reply_headers.push_back({std::string(field.name_string()), std::string(field.value())});
    }
    if (error == websocket::error::upgrade_declined) {
      const unsigned status = response.result_int();
      co_return std::unexpected(WsConnectError{
          "HTTP error: " + std::to_string(status) + " " + std::string(reason_phrase(status)),
          WsHttpRefusal{static_cast<std::uint16_t>(status), std::move(reply_headers), response.body()}});
    }
    if (error) co_return std::unexpected(WsConnectError{error.message(), std::nullopt});
    co_return WsHandshakeReply{static_cast<std::uint16_t>(response.result_int()), std::move(reply_headers)};
  }

  asio::awaitable<std::expected<std::optional<WebSocketMessage>, WsIoError>> receive_message() override {
    auto receive = [this] { return receive_on_strand(); };
    co_return co_await on_strand(receive);
  }

  bool ready_to_send() const override { return !close_sent_ && ws_.is_open(); }

  asio::awaitable<std::expected<void, WsIoError>> send_message(WebSocketMessage message) override {
    WebSocketMessage* sending = &message;
    auto send = [this, sending] { return send_on_strand(*sending); };
    co_return co_await on_strand(send);
  }

  // Beast writes each message out whole; nothing waits in a buffer.
  asio::awaitable<std::expected<void, WsIoError>> flush() override { co_return std::expected<void, WsIoError>{}; }

  asio::awaitable<std::expected<void, WsIoError>> close() override {
    if (close_sent_) co_return std::expected<void, WsIoError>{};
    auto closing = WebSocketMessage::close_message(CloseFrame{1000, ""});
    co_return co_await send_message(std::move(closing));
  }

 private:
  // What a caller's cancellation and the work on the stream's strand share;
  // `finished` is touched only on the strand.
  struct StrandCancel {
    asio::cancellation_signal signal;
    bool finished = false;
  };
  struct MarkFinished {
    std::shared_ptr<StrandCancel> cancel;
    ~MarkFinished() { cancel->finished = true; }
  };
  struct ClearSlot {
    asio::cancellation_slot slot;
    ~ClearSlot() {
      if (slot.is_connected()) slot.clear();
    }
  };

  // Runs `work` on the stream's strand, where every operation on the socket
  // must run. Asio's own forwarding of a caller's cancellation across
  // executors posts a pointer into the completing operation, which is gone
  // when the work finishes first (a crash or a hang when a task is aborted as
  // its read completes). Here the cancellation reaches the strand through a
  // shared state and is dropped once the work has finished.
  template <class Work>
  auto on_strand(Work& work) -> decltype(work()) {
    auto cancel = std::make_shared<StrandCancel>();
    asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
    ClearSlot caller{state.slot()};
    if (caller.slot.is_connected()) {
      caller.slot.assign([cancel, strand = strand_](asio::cancellation_type type) {
        asio::post(strand, [cancel, type] {
          if (!cancel->finished) cancel->signal.emit(type);
        });
      });
    }
    auto guarded = [&work, cancel]() -> decltype(work()) {
      MarkFinished mark{cancel};
      co_return co_await work();
    };
    auto token = asio::bind_cancellation_slot(cancel->signal.slot(), asio::use_awaitable);
    auto result = co_await asio::co_spawn(strand_, guarded, token);
    // Failed because the task was aborted or a time limit around it passed:
    // unwind like every other wait of a task. (Beast's own "operation
    // aborted" also means a closed stream, so the error alone cannot tell.)
    if (!result && state.cancelled() != asio::cancellation_type::none) {
      throw boost::system::system_error(asio::error::operation_aborted);
    }
    co_return result;
  }

  asio::awaitable<std::expected<std::optional<WebSocketMessage>, WsIoError>> receive_on_strand() {
    if (auto pending = take_pending()) co_return pending;
    if (closed_) co_return std::nullopt;
    beast::error_code error;
    co_await ws_.async_read(buffer_, asio::redirect_error(asio::use_awaitable, error));
    if (error == websocket::error::closed) {
      closed_ = true;
      const auto& reason = ws_.reason();
      std::optional<CloseFrame> frame;
      if (reason.code != websocket::close_code::none) {
        frame = CloseFrame{static_cast<std::uint16_t>(reason.code), std::string(reason.reason.data(), reason.reason.size())};
      }
      stashed_.push_back(WebSocketMessage::close_message(std::move(frame)));
    } else if (error) {
      co_return std::unexpected(WsIoError{error.message()});
    } else {
      WebSocketMessage message{ws_.got_text() ? WebSocketMessage::Kind::text : WebSocketMessage::Kind::binary,
                               beast::buffers_to_string(buffer_.data()), {}};
      buffer_.consume(buffer_.size());
      stashed_.push_back(std::move(message));
    }
    co_return take_pending();
  }

  // Control frames seen during a read come first, in arrival order.
  std::optional<WebSocketMessage> take_pending() {
    auto& queue = !controls_.empty() ? controls_ : stashed_;
    if (queue.empty()) return std::nullopt;
    WebSocketMessage message = std::move(queue.front());
    queue.pop_front();
    return message;
  }

  asio::awaitable<std::expected<void, WsIoError>> send_on_strand(WebSocketMessage& message) {
    beast::error_code error;
    auto token = asio::redirect_error(asio::use_awaitable, error);
    switch (message.kind) {
      case WebSocketMessage::Kind::text:
      case WebSocketMessage::Kind::binary:
        ws_.text(message.kind == WebSocketMessage::Kind::text);
        co_await ws_.async_write(asio::buffer(message.data), token);
        break;
      case WebSocketMessage::Kind::ping:
      case WebSocketMessage::Kind::pong: {
        if (message.data.size() > 125) co_return std::unexpected(WsIoError{"control frame payload over 125 bytes"});
        const websocket::ping_data payload(message.data);
        if (message.kind == WebSocketMessage::Kind::ping) {
          co_await ws_.async_ping(payload, token);
        } else {
          co_await ws_.async_pong(payload, token);
        }
        break;
      }
      case WebSocketMessage::Kind::close: {
        // No frame: a close frame without a status code.
        websocket::close_reason reason;
        if (message.close) reason = websocket::close_reason(static_cast<websocket::close_code>(message.close->code), message.close->reason);
        close_sent_ = true;
        co_await ws_.async_close(reason, token);
        break;
      }
      case WebSocketMessage::Kind::raw_frame:
        co_return std::unexpected(WsIoError{"raw websocket frames are unsupported by this connection"});
    }
    if (error) co_return std::unexpected(WsIoError{error.message()});
    co_return std::expected<void, WsIoError>{};
  }

  std::vector<std::shared_ptr<void>> keep_alive_;
  websocket::stream<AnyByteStream> ws_;
  asio::strand<websocket::stream<AnyByteStream>::executor_type> strand_;
  beast::flat_buffer buffer_;
  std::deque<WebSocketMessage> controls_;
  std::deque<WebSocketMessage> stashed_;
  bool closed_ = false;
  bool close_sent_ = false;
};

}  // namespace orvane::net::detail
