// WebSocket reads given up (a time limit) from another thread just as they
// complete: the cancellation must reach the read only while it runs.
#include <gtest/gtest.h>

#include <random>

#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "net/ws/ws_connector.h"
#include "support/ws_test_server.h"

namespace orvane::net {
namespace {

namespace asio = boost::asio;

asio::awaitable<void> flood(test::WsPeer& peer) {
  for (int i = 0; i < 400; ++i) co_await peer.send(WebSocketMessage::binary_message("x"));
}

// Reads with a time limit of a few microseconds until one runs out.
asio::awaitable<void> read_until_given_up(std::string url, std::chrono::nanoseconds limit) {
  WsHandshakeRequest request{.uri = std::move(url)};
  auto connection = co_await connect_websocket_via_proxy(std::move(request));
  if (!connection) co_return;
  for (int i = 0; i < 50; ++i) {
    auto received = co_await core::runtime::timeout(limit, connection->stream->receive_message());
    if (!received) co_return;
  }
}

TEST(WsStreamAbort, ReadsGivenUpWhileMessagesPourInLeaveTheProcessStanding) {
  test::WsScript script;
  script.serve = [](test::WsPeer& peer) { return flood(peer); };
  test::WsTestServer server(std::move(script));
  core::runtime::Runtime runtime({.worker_threads = 4});
  std::mt19937 random(1);
  std::uniform_int_distribution<int> micros(0, 300);
  for (int i = 0; i < 2000; ++i) {
    auto reading = runtime.spawn(read_until_given_up(server.url("/"), std::chrono::microseconds(micros(random))));
    ASSERT_TRUE(std::move(reading).join());
  }
}

}  // namespace
}  // namespace orvane::net
