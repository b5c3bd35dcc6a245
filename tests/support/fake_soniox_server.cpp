/*
 * Plays one recognition session per WebSocket connection: the first message is stored as the
 * configuration, then binary frames are counted and answered one by one, while text messages are
 * recorded and only the finalize request and the empty text get an answer. Connections share the
 * recording vectors, which are written through record() and copied out by the accessors under one
 * mutex.
 */
#include "support/fake_soniox_server.h"

#include <nlohmann/json.hpp>

#include <mutex>

#include "support/ws_test_server.h"

namespace orvane::test {

namespace {

namespace asio = boost::asio;
using net::WebSocketMessage;

// The "finished" key is written only when true; an empty list with it set gives
// {"finished":true,"tokens":[]}.
std::string tokens_json(const std::vector<std::pair<std::string, bool>>& tokens, bool finished = false) {
  nlohmann::json message{{"tokens", nlohmann::json::array()}};
  for (const auto& [text, is_final] : tokens) message["tokens"].push_back({{"text", text}, {"is_final", is_final}});
  if (finished) message["finished"] = true;
  return message.dump();
}

}  // namespace

struct FakeSonioxServer::Impl {
  explicit Impl(FakeSonioxOptions chosen) : options(std::move(chosen)), server(script()) {}

  WsScript script() {
    return refusing_or_serving(options.refusal_status, [this](WsPeer& peer) { return serve(peer); });
  }

  asio::awaitable<void> serve(WsPeer& peer) {
    std::optional<WebSocketMessage> config = co_await peer.receive();
    if (!config) co_return;
    record([&] { configs.push_back(config->data); });
    // The value 0 is handled here because frames is already 1 at the first comparison in the loop.
    // The session goes on after the error.
    if (options.error_after_audio_frames == 0) co_await peer.send(WebSocketMessage::text_message(options.error_json));
    int frames = 0;
    for (;;) {
      std::optional<WebSocketMessage> message = co_await peer.receive();
      if (!message) co_return;
      if (message->kind == WebSocketMessage::Kind::binary) {
        ++frames;
        record([&] { audio.push_back(message->data.size()); });
        // The frame is recorded before this test, so the one that triggers the close still shows
        // in audio_frames(). With close_after_audio_frames = 2, frame 1 gets a token and frame 2
        // the close message.
        if (options.close_after_audio_frames == frames) {
          co_await peer.send(WebSocketMessage::close_message());
          co_return;
        }
        if (options.error_after_audio_frames == frames) {
          co_await peer.send(WebSocketMessage::text_message(options.error_json));
        } else {
          WebSocketMessage interim = WebSocketMessage::text_message(tokens_json({{"…", false}}));
          co_await peer.send(std::move(interim));
        }
        continue;
      }
      record([&] { texts.push_back(message->data); });
      // Compared byte for byte: the same JSON with a space after the colon would be recorded but
      // left unanswered, as a keepalive is.
      if (message->data == R"({"type":"finalize"})") {
        WebSocketMessage final_tokens = WebSocketMessage::text_message(tokens_json({{options.final_text, true}, {"<fin>", true}}));
        co_await peer.send(std::move(final_tokens));
      } else if (message->data.empty()) {
        WebSocketMessage finished = WebSocketMessage::text_message(tokens_json({}, true));
        co_await peer.send(std::move(finished));
      }
    }
  }

  // The change runs with the mutex held, so it must not call record() again: std::mutex is not
  // recursive.
  template <class F>
  void record(F change) {
    std::lock_guard lock(mutex);
    change();
  }

  FakeSonioxOptions options;
  mutable std::mutex mutex;
  std::vector<std::string> configs;
  std::vector<std::string> texts;
  std::vector<std::size_t> audio;
  WsTestServer server;
};

FakeSonioxServer::FakeSonioxServer(FakeSonioxOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
FakeSonioxServer::~FakeSonioxServer() = default;

std::string FakeSonioxServer::endpoint() const { return impl_->server.url("/transcribe-websocket"); }
std::vector<HttpHeaders> FakeSonioxServer::handshakes() const { return impl_->server.handshakes(); }

std::vector<std::string> FakeSonioxServer::configs() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->configs;
}
std::vector<std::string> FakeSonioxServer::texts() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->texts;
}
std::vector<std::size_t> FakeSonioxServer::audio_frames() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->audio;
}

}  // namespace orvane::test
