/*
 * Simulates the speech service with a WebSocket server for realtime audio and an HTTP server for
 * batch uploads. Each connection is greeted, then every message is decoded, recorded as a chunk
 * and answered according to the options, which count chunks per connection. The recorded chunks of
 * all connections go into one list under a mutex, and chunks() returns a copy of it.
 */
#include "support/fake_elevenlabs_server.h"

#include <nlohmann/json.hpp>

#include <mutex>

#include "core/base64.h"
#include "support/ws_test_server.h"

namespace orvane::test {

namespace {

namespace asio = boost::asio;
using net::WebSocketMessage;

std::string event(std::string_view type, std::string_view text) {
  return nlohmann::json{{"message_type", type}, {"text", text}}.dump();
}

}  // namespace

struct FakeElevenLabsServer::Impl {
  explicit Impl(FakeElevenLabsOptions chosen) : options(std::move(chosen)), server(script()) {
    http.on("POST", "/v1/speech-to-text", options.batch_reply);
  }

  // A refusal status makes the handshake fail; without one, each connection is handed to serve.
  WsScript script() {
    return refusing_or_serving(options.refusal_status, [this](WsPeer& peer) { return serve(peer); });
  }

  asio::awaitable<void> serve(WsPeer& peer) {
    co_await peer.send(WebSocketMessage::text_message(R"({"message_type":"session_started","session_id":"s1"})"));
    int count = 0;
    for (;;) {
      std::optional<WebSocketMessage> message = co_await peer.receive();
      if (!message) co_return;
      // Each message must be JSON with all three fields, because parse and at() throw otherwise.
      const nlohmann::json json = nlohmann::json::parse(message->data);
      ElevenLabsChunk chunk{.audio_bytes = core::base64_decode(json.at("audio_base_64").get<std::string>())->size(),
                            .sample_rate = json.at("sample_rate").get<int>(),
                            .commit = json.at("commit").get<bool>()};
      {
        // The inner block releases the lock before the sends below, so the mutex is not held while
        // the coroutine is suspended.
        std::lock_guard lock(mutex);
        chunks.push_back(chunk);
      }
      ++count;
      // An unset option compares unequal to every count. With a value of 2, the second chunk is
      // recorded and then answered by a close frame instead of a transcript; this check wins if
      // the error option names the same chunk.
      if (options.close_after_chunks == count) {
        co_await peer.send(WebSocketMessage::close_message());
        co_return;
      }
      // Replaces the answer to this one chunk only. The connection stays open and the next chunk
      // gets its usual transcript.
      if (options.error_after_chunks == count) {
        co_await peer.send(WebSocketMessage::text_message(options.error_json));
      } else if (chunk.commit) {
        co_await peer.send(WebSocketMessage::text_message(event("committed_transcript", options.final_text)));
      } else {
        co_await peer.send(WebSocketMessage::text_message(event("partial_transcript", "…")));
      }
    }
  }

  FakeElevenLabsOptions options;
  mutable std::mutex mutex;
  std::vector<ElevenLabsChunk> chunks;
  HttpTestServer http;
  WsTestServer server;
};

FakeElevenLabsServer::FakeElevenLabsServer(FakeElevenLabsOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}
FakeElevenLabsServer::~FakeElevenLabsServer() = default;

std::string FakeElevenLabsServer::endpoint() const { return impl_->server.url("/v1/speech-to-text/realtime"); }
std::string FakeElevenLabsServer::batch_endpoint() const {
  return "ws://127.0.0.1:" + std::to_string(impl_->http.port()) + "/v1/speech-to-text/realtime";
}
std::vector<HttpHeaders> FakeElevenLabsServer::handshakes() const { return impl_->server.handshakes(); }
std::vector<std::string> FakeElevenLabsServer::targets() const { return impl_->server.targets(); }
std::vector<ElevenLabsChunk> FakeElevenLabsServer::chunks() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->chunks;
}
std::vector<RecordedRequest> FakeElevenLabsServer::batch_requests() const { return impl_->http.requests(); }

}  // namespace orvane::test
