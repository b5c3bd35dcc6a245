#pragma once
// Shared plumbing of the loopback test servers (HTTP now; WebSocket and proxy
// stand-ins build on it). Pulls in Asio: include it only from tests/support
// sources, never from a public test-kit header.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <functional>
#include <thread>

namespace orvane::test {

// Accepts TCP connections on 127.0.0.1 at an ephemeral port and serves each
// one as its own coroutine, all on one background thread. The port is bound
// when the constructor returns. The destructor stops the thread and drops
// every open connection, so a test never waits on a client that went away.
class LoopbackListener {
 public:
  using Serve = std::function<boost::asio::awaitable<void>(boost::asio::ip::tcp::socket)>;

  explicit LoopbackListener(Serve serve);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  std::uint16_t port() const { return port_; }
  // The listener's executor: post here to touch state the connections share.
  boost::asio::io_context& context() { return io_; }

 private:
  boost::asio::awaitable<void> accept_loop();

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  Serve serve_;
  std::thread thread_;
};

}  // namespace orvane::test
