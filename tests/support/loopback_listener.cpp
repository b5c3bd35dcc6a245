#include "support/loopback_listener.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <utility>

namespace orvane::test {

namespace asio = boost::asio;
using asio::ip::tcp;

LoopbackListener::LoopbackListener(Serve serve)
    : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)),
      port_(acceptor_.local_endpoint().port()),
      serve_(std::move(serve)) {
  asio::co_spawn(io_, accept_loop(), asio::detached);
  thread_ = std::thread([this] { io_.run(); });
}

LoopbackListener::~LoopbackListener() {
  io_.stop();
  thread_.join();
}

asio::awaitable<void> LoopbackListener::accept_loop() {
  for (;;) {
    tcp::socket socket = co_await acceptor_.async_accept(asio::use_awaitable);
    // Replies written in pieces (streamed events) leave at once, as from a
    // real server, instead of waiting for the client's delayed ACK.
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    // A connection that fails (client gone, malformed input) ends on its own
    // without disturbing the others.
    asio::co_spawn(io_, serve_(std::move(socket)), [](const std::exception_ptr&) {});
  }
}

}  // namespace orvane::test
