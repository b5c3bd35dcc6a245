/*
 * Plays one transcription session per WebSocket connection: serve() greets the client, then reads
 * events one at a time, records each and answers by its type. The events and chunk sizes of all
 * connections go into two shared vectors guarded by the mutex, and their accessors return copies
 * taken under it. The chunk count that triggers a scripted error or close is local to serve(), so
 * it starts again on each connection.
 */
#include "support/fake_openai_realtime_server.h"

#include <nlohmann/json.hpp>

#include <mutex>

#include "core/base64.h"
#include "support/ws_test_server.h"

namespace orvane::test {

namespace {

namespace asio = boost::asio;
using net::WebSocketMessage;

// The text's key is a parameter because deltas carry it under "delta" and the completed
// transcription under "transcript".
WebSocketMessage transcription_event(std::string_view type, std::string_view key, std::string_view text) {
  nlohmann::json json{{"type", type}};
  json[std::string(key)] = text;
  return WebSocketMessage::text_message(json.dump());
}

}  // namespace

struct FakeOpenAiRealtimeServer::Impl {
  explicit Impl(FakeOpenAiRealtimeOptions chosen) : options(std::move(chosen)), server(script()) {}

  WsScript script() {
    return refusing_or_serving(options.refusal_status, [this](WsPeer& peer) { return serve(peer); });
  }

  asio::awaitable<void> serve(WsPeer& peer) {
    WebSocketMessage created = WebSocketMessage::text_message(R"({"type":"session.created","session":{"id":"sess_1"}})");
    co_await peer.send(std::move(created));
    int count = 0;
    for (;;) {
      std::optional<WebSocketMessage> message = co_await peer.receive();
      if (!message) co_return;
      const nlohmann::json json = nlohmann::json::parse(message->data);
      const std::string type = json.at("type");
      std::optional<std::size_t> audio_bytes;
      if (type == "input_audio_buffer.append") {
        audio_bytes = core::base64_decode(json.at("audio").get<std::string>())->size();
      }
      {
        // Recorded before the answer goes out, so a client that has its answer finds the event in
        // events(). The block ends the lock before the next co_await, so the mutex is not held
        // while the coroutine is suspended.
        std::lock_guard lock(mutex);
        events.push_back(message->data);
        if (audio_bytes) appended.push_back(*audio_bytes);
      }
      if (type == "session.update") {
        WebSocketMessage answer = WebSocketMessage::text_message(options.setup_error.value_or(R"({"type":"session.updated"})"));
        co_await peer.send(std::move(answer));
      } else if (type == "input_audio_buffer.append") {
        ++count;
        // An empty optional equals no count, so without the option this never matches. The close
        // is tested before the error and wins when both name the same chunk.
        if (options.close_after_chunks == count) {
          co_await peer.send(WebSocketMessage::close_message());
          co_return;
        }
        // Equality makes the error a single event: with error_after_chunks = 2, chunk 1 gets a
        // delta, chunk 2 the error and chunk 3 a delta again.
        if (options.error_after_chunks == count) {
          co_await peer.send(WebSocketMessage::text_message(options.error_json));
        } else {
          WebSocketMessage delta = transcription_event("conversation.item.input_audio_transcription.delta", "delta", "…");
          co_await peer.send(std::move(delta));
        }
      } else if (type == "input_audio_buffer.commit") {
        WebSocketMessage committed = WebSocketMessage::text_message(R"({"type":"input_audio_buffer.committed"})");
        co_await peer.send(std::move(committed));
        WebSocketMessage completed =
            transcription_event("conversation.item.input_audio_transcription.completed", "transcript", options.final_text);
        co_await peer.send(std::move(completed));
      }
    }
  }

  // Must stay ahead of server, whose initialiser calls script(), which reads refusal_status.
  FakeOpenAiRealtimeOptions options;
  mutable std::mutex mutex;
  std::vector<std::string> events;
  std::vector<std::size_t> appended;
  WsTestServer server;
};

FakeOpenAiRealtimeServer::FakeOpenAiRealtimeServer(FakeOpenAiRealtimeOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}
FakeOpenAiRealtimeServer::~FakeOpenAiRealtimeServer() = default;

std::string FakeOpenAiRealtimeServer::endpoint() const { return impl_->server.url("/v1/realtime"); }
std::vector<HttpHeaders> FakeOpenAiRealtimeServer::handshakes() const { return impl_->server.handshakes(); }
std::vector<std::string> FakeOpenAiRealtimeServer::targets() const { return impl_->server.targets(); }
std::vector<std::string> FakeOpenAiRealtimeServer::events() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->events;
}
std::vector<std::size_t> FakeOpenAiRealtimeServer::appended() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->appended;
}

}  // namespace orvane::test
