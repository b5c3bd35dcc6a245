#include "asr/cloud/ws_link.h"

#include <fmt/format.h>

#include <utility>

#include "core/runtime/time.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using net::WebSocketMessage;
using namespace std::chrono_literals;

// How long a failed write waits to learn how the connection ended.
constexpr auto kEndingWait = 1000ms;

}  // namespace

WsLink::WsLink(std::unique_ptr<net::WsMessageStream> socket) : socket_(std::move(socket)), inbox_(socket_) {}

WsLink::~WsLink() = default;

asio::awaitable<Result<void>> WsLink::send(WebSocketMessage message, std::chrono::seconds limit) {
  auto guard = co_await write_lock_.lock();
  auto sent = co_await core::runtime::timeout(limit, socket_->send_message(std::move(message)));
  if (!sent) co_return fail(fmt::format("WebSocket send timeout ({}s)", limit.count()));
  if (!*sent) {
    // A write fails as "Operation canceled" when the service has just closed
    // or reset the connection; its own close code and reason say why.
    const std::optional<net::WsEnding> ending = co_await inbox_.ending(kEndingWait);
    if (ending && ending->close) {
      const net::CloseFrame& close = *ending->close;
      if (close.reason.empty()) co_return fail("WebSocket closed by server: code=" + ws_close_code_name(close.code));
      co_return fail(fmt::format("WebSocket closed by server: code={}, reason={}", ws_close_code_name(close.code),
                                 close.reason));
    }
    if (ending && ending->error) co_return fail("WebSocket error: " + *ending->error);
    co_return fail("WebSocket send error: " + sent->error().message);
  }
  co_return Result<void>{};
}

asio::awaitable<void> WsLink::send_close(std::chrono::seconds limit) {
  auto guard = co_await write_lock_.lock();
  auto closing = WebSocketMessage::close_message();
  (void)co_await core::runtime::timeout(limit, socket_->send_message(std::move(closing)));
}

std::string ws_close_code_name(std::uint16_t code) {
  switch (code) {
    case 1000: return "Normal";
    case 1001: return "Away";
    case 1002: return "Protocol";
    case 1003: return "Unsupported";
    case 1005: return "Status";
    case 1006: return "Abnormal";
    case 1007: return "Invalid";
    case 1008: return "Policy";
    case 1009: return "Size";
    case 1010: return "Extension";
    case 1011: return "Error";
    case 1012: return "Restart";
    case 1013: return "Again";
    case 1015: return "Tls";
    default: break;
  }
  const char* range = code >= 1016 && code <= 2999   ? "Reserved"
                      : code >= 3000 && code <= 3999 ? "Iana"
                      : code >= 4000 && code <= 4999 ? "Library"
                                                     : "Bad";
  return fmt::format("{}({})", range, code);
}

}  // namespace orvane::asr::cloud
