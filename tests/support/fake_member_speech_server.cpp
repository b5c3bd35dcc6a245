/*
 * Runs an HTTP token endpoint and a recognition WebSocket that share one options object. A client
 * first posts to the token endpoint, whose answer carries the socket's address unless the options
 * replace it, then connects to the socket, where each connection runs its own serve() coroutine.
 * serve() writes what arrives into that connection's log under the mutex, and sockets() copies the
 * logs out under the same mutex, so a test can look while connections are open.
 */
#include "support/fake_member_speech_server.h"

#include <nlohmann/json.hpp>

#include <mutex>

#include "support/ws_test_server.h"

namespace orvane::test {

namespace {

namespace asio = boost::asio;
using net::WebSocketMessage;

}  // namespace

struct FakeMemberSpeechServer::Impl {
  explicit Impl(FakeMemberSpeechOptions chosen) : options(std::move(chosen)), socket(script(), certificates) {
    // Set in the constructor body because a token answer calls socket_url(), which needs the
    // socket already constructed for its port. Anything but a POST to exactly this target gets no
    // reply from the gate.
    http.set_gate([this](const RecordedRequest& request) -> std::optional<HttpReply> {
      if (request.method != "POST" || request.target != "/v1/speech/token") return std::nullopt;
      if (options.token_status != 200) return HttpReply::json(options.token_error_body, options.token_status);
      nlohmann::json reply = {{"token", "tk/1+="}};
      if (options.trace_id) reply["traceId"] = *options.trace_id;
      reply["wsUrl"] = options.ws_url.value_or(socket_url());
      return HttpReply::json(reply.dump());
    });
  }

  std::string socket_url() const { return "wss://localhost:" + std::to_string(socket.port()) + "/v1/speech/ws"; }

  WsScript script() {
    WsScript script;
    script.serve = [this](WsPeer& peer) { return serve(peer); };
    return script;
  }

  void note(std::size_t connection, std::string event) {
    std::lock_guard lock(mutex);
    logs[connection].events.push_back(std::move(event));
  }

  asio::awaitable<void> serve(WsPeer& peer) {
    std::size_t connection = 0;
    {
      std::lock_guard lock(mutex);
      // The index is the size before the append, so the first connection gets 0 and the second 1.
      // It is kept instead of a reference because a later connection can reallocate the vector.
      connection = logs.size();
      logs.emplace_back();
    }
    WebSocketMessage connected = WebSocketMessage::text_message(R"({"type":"connected","sessionId":"s-1"})");
    co_await peer.send(std::move(connected));
    bool buffering = options.readiness == "buffering_ready";
    for (;;) {
      std::optional<WebSocketMessage> message = co_await peer.receive();
      if (!message) co_return;
      if (message->kind == WebSocketMessage::Kind::binary) {
        {
          std::lock_guard lock(mutex);
          logs[connection].audio_frames.push_back(message->data.size());
        }
        note(connection, "audio:" + std::to_string(message->data.size()));
        if (buffering) {
          buffering = false;
          // Logged before the send, so a client that has seen "ready" finds it in the log. With
          // "buffering_ready" and two 320-byte frames after the configuration, events becomes
          // "config", "audio:320", "ready-sent", "audio:320".
          note(connection, "ready-sent");
          WebSocketMessage ready = WebSocketMessage::text_message(R"({"type":"ready"})");
          co_await peer.send(std::move(ready));
        }
        continue;
      }
      // With exceptions turned off, malformed text parses to a discarded value that is no object,
      // so type stays empty and the message is neither logged nor answered.
      const auto parsed = nlohmann::json::parse(message->data, nullptr, false);
      const std::string type = parsed.is_object() ? parsed.value("type", "") : "";
      if (type == "config") {
        {
          std::lock_guard lock(mutex);
          logs[connection].config = message->data;
        }
        note(connection, "config");
        WebSocketMessage readiness = WebSocketMessage::text_message(nlohmann::json{{"type", options.readiness}}.dump());
        co_await peer.send(std::move(readiness));
      } else if (type == "end") {
        note(connection, "end");
        for (const std::string& result : options.results) {
          WebSocketMessage reply = WebSocketMessage::text_message(result);
          co_await peer.send(std::move(reply));
        }
      }
    }
  }

  FakeMemberSpeechOptions options;
  TestCertificates certificates;
  mutable std::mutex mutex;
  std::vector<MemberSocketLog> logs;
  HttpTestServer http;
  // Declared last because its constructor uses certificates; it is therefore destroyed first,
  // while the mutex and logs that serve() uses still exist.
  WsTestServer socket;
};

FakeMemberSpeechServer::FakeMemberSpeechServer(FakeMemberSpeechOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}
FakeMemberSpeechServer::~FakeMemberSpeechServer() = default;

std::string FakeMemberSpeechServer::account_base_url() const { return impl_->http.url(""); }
std::string FakeMemberSpeechServer::socket_url() const { return impl_->socket_url(); }
std::filesystem::path FakeMemberSpeechServer::ca_file() const { return impl_->certificates.ca_file(); }
std::vector<RecordedRequest> FakeMemberSpeechServer::token_requests() const { return impl_->http.requests(); }
std::vector<std::string> FakeMemberSpeechServer::socket_targets() const { return impl_->socket.targets(); }

std::vector<MemberSocketLog> FakeMemberSpeechServer::sockets() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->logs;
}

}  // namespace orvane::test
