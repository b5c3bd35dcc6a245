/*
 * Simulates the speech service with one WebSocket server and one HTTP server that share the state
 * in Impl. Each WebSocket connection is registered by open_session, which fixes its index and
 * whether it is traffic-limited, and is then driven by a coroutine chosen from the request path.
 * That coroutine passes what it receives to note before it answers, so a test that has seen an
 * answer can already find the message in sessions(). The HTTP gate answers vocabulary requests
 * itself and leaves others to scripted replies. One mutex guards the counters and records, and the
 * accessors return copies taken under it.
 */
#include "support/fake_aliyun_server.h"

#include <boost/beast/core/detail/base64.hpp>
#include <nlohmann/json.hpp>

#include <mutex>

#include "support/ws_test_server.h"

namespace orvane::test {

namespace {

namespace asio = boost::asio;
using net::WebSocketMessage;
using Json = nlohmann::json;

// Both protocols report the limit with this same text under the code "Throttling"; only the
// envelope around it differs.
constexpr const char* kTrafficLimit = "Input traffic exceeds the limit";

// The buffer is first sized to the upper bound for the input length, then cut to the bytes really
// written. For "TQ==" that is room for 3 bytes, cut to 1, so padding leaves no trailing zeros in
// the recorded audio.
std::string base64_decode(const std::string& text) {
  std::string out(boost::beast::detail::base64::decoded_size(text.size()), '\0');
  const auto [written, read] = boost::beast::detail::base64::decode(out.data(), text.data(), text.size());
  out.resize(written);
  return out;
}

// The coroutine takes the JSON by reference and starts only when awaited, so the argument must
// stay alive until then; callers pass named locals.
asio::awaitable<void> send_json(WsPeer& peer, const Json& json) {
  auto message = WebSocketMessage::text_message(json.dump());
  co_await peer.send(std::move(message));
}

// The task id is the constant "t", whatever id the client put in its run-task message.
Json fun_asr_event(const std::string& event, Json payload = Json::object()) {
  return {{"header", {{"event", event}, {"task_id", "t"}}}, {"payload", std::move(payload)}};
}

// Builds the payload of a "result-generated" event. The flag is what tells a partial result
// (false) from a final one (true).
Json sentence(const std::string& text, bool ended) {
  return {{"output", {{"sentence", {{"text", text}, {"sentence_end", ended}}}}}};
}

}  // namespace

// The two servers are declared after the state their handlers use. Members are destroyed in
// reverse order, so the servers go first; keep that order when adding fields.
struct FakeAliyunServer::Impl {
  explicit Impl(FakeAliyunOptions chosen) : options(std::move(chosen)), ws(script()) {
    http_server.set_gate([this](const RecordedRequest& request) { return vocabulary(request); });
  }

  WsScript script() {
    WsScript script;
    script.serve = [this](WsPeer& peer) { return serve(peer); };
    return script;
  }

  // Runs as the HTTP gate. std::nullopt hands the request on to the scripted replies, which is how
  // the Flash route stays under the test's control. The path must match exactly, so a query string
  // would also pass through.
  std::optional<HttpReply> vocabulary(const RecordedRequest& request) {
    if (request.target != "/api/v1/services/audio/asr/customization") return std::nullopt;
    // With exceptions turned off, a malformed body becomes a discarded value that is no object.
    // The action is then empty and the request ends at the 400 below.
    const Json body = Json::parse(request.body, nullptr, false);
    const std::string action = body.is_object() ? body["input"].value("action", "") : "";
    std::lock_guard lock(mutex);
    if (action == "create_vocabulary") {
      // Counted before the status is looked at, so a refused creation counts too. Successful ones
      // are named from the counter: "vocab-1", then "vocab-2".
      ++creations;
      if (options.vocabulary_create_status != 200) return HttpReply::json("{}", options.vocabulary_create_status);
      return HttpReply::json(Json{{"output", {{"vocabulary_id", "vocab-" + std::to_string(creations)}}}}.dump());
    }
    if (action == "delete_vocabulary") {
      // The id is recorded without checking that it was ever created, and deleting the same id
      // twice counts as two deletions.
      deleted.push_back(body["input"].value("vocabulary_id", ""));
      return HttpReply::json("{}");
    }
    return HttpReply::json("{}", 400);
  }

  // Registers the connection; true when it is to report the traffic limit.
  std::pair<std::size_t, bool> open_session(const std::string& target) {
    std::lock_guard lock(mutex);
    sessions_seen.push_back({.target = target});
    // The size already includes this session. With traffic_limited_sessions = 1 the first
    // connection compares 1 <= 1 and is limited, the second 2 <= 1 and is not.
    const bool limited = static_cast<int>(sessions_seen.size()) <= options.traffic_limited_sessions;
    // Returns an index, not a reference, because a later connection's push_back may reallocate the
    // vector.
    return {sessions_seen.size() - 1, limited};
  }

  // Qwen audio arrives inside text messages, so such a message is recorded both as a text and, if
  // it decodes to something, as an audio frame. A binary message counts as a frame even when it is
  // empty.
  void note(std::size_t session, const WebSocketMessage& message, std::string audio) {
    std::lock_guard lock(mutex);
    AliyunSession& record = sessions_seen[session];
    if (!audio.empty() || message.kind == WebSocketMessage::Kind::binary) {
      record.audio += audio;
      ++record.audio_frames;
    }
    if (message.kind == WebSocketMessage::Kind::text) record.texts.push_back(message.data);
  }

  // Matches by prefix, so a trailing slash or query string still selects Fun-ASR. Any other path
  // is served as Qwen.
  asio::awaitable<void> serve(WsPeer& peer) {
    const auto [session, limited] = open_session(peer.target());
    if (peer.target().starts_with("/api-ws/v1/inference")) {
      co_await serve_fun_asr(peer, session, limited);
    } else {
      co_await serve_qwen(peer, session, limited);
    }
  }

  asio::awaitable<void> serve_qwen(WsPeer& peer, std::size_t session, bool limited) {
    const Json created = {{"type", "session.created"}};
    co_await send_json(peer, created);
    bool reported = false;
    for (;;) {
      auto next = co_await peer.receive();
      if (!next) co_return;
      const WebSocketMessage& message = *next;
      // Text that is not a JSON object gets an empty type: it is recorded and gets no answer.
      const Json event = Json::parse(message.data, nullptr, false);
      const std::string type = event.is_object() ? event.value("type", "") : "";
      std::string audio = type == "input_audio_buffer.append" ? base64_decode(event.value("audio", "")) : "";
      note(session, message, std::move(audio));
      if (type == "session.update") {
        const Json updated = {{"type", "session.updated"}};
        co_await send_json(peer, updated);
      }
      // The flag keeps the error to one per connection, although the client may go on appending
      // audio.
      if (type == "input_audio_buffer.append" && limited && !reported) {
        reported = true;
        const Json error = {{"type", "error"}, {"error", {{"code", "Throttling"}, {"message", kTrafficLimit}}}};
        co_await send_json(peer, error);
      }
      // A limited session gets no transcripts and no "session.finished". In either case the loop
      // keeps receiving until the client's side ends.
      if (type == "session.finish" && !limited) {
        for (const std::string& text : options.transcripts) {
          const Json completed = {{"type", "conversation.item.input_audio_transcription.completed"}, {"transcript", text}};
          co_await send_json(peer, completed);
        }
        const Json finished = {{"type", "session.finished"}};
        co_await send_json(peer, finished);
      }
    }
  }

  asio::awaitable<void> serve_fun_asr(WsPeer& peer, std::size_t session, bool limited) {
    auto run_task = co_await peer.receive();
    if (!run_task) co_return;
    // The first message is taken to be run-task without reading it. It is recorded before the
    // start option is applied, so it shows up in sessions() even when the connection is then
    // dropped.
    note(session, *run_task, {});
    switch (options.fun_asr_start) {
      case FunAsrStart::ping_then_started:
      {
        // The block ends the ping's scope, since C++ forbids jumping to a later case label past an
        // initialized variable.
        WebSocketMessage ping{WebSocketMessage::Kind::ping, "keepalive", {}};
        co_await peer.send(std::move(ping));
      }
        [[fallthrough]];
      case FunAsrStart::started: {
        const Json started = fun_asr_event("task-started");
        co_await send_json(peer, started);
        break;
      }
      // Leaves the switch rather than the coroutine, so the connection stays open and later
      // messages are still recorded.
      case FunAsrStart::failed: {
        Json failed = fun_asr_event("task-failed");
        failed["header"]["error_code"] = options.task_failure.first;
        failed["header"]["error_message"] = options.task_failure.second;
        co_await send_json(peer, failed);
        break;
      }
      case FunAsrStart::dropped:
        co_return;
      case FunAsrStart::silent:
        break;
    }
    bool reported = false;
    for (;;) {
      auto message = co_await peer.receive();
      if (!message) co_return;
      const bool audio = message->kind == WebSocketMessage::Kind::binary;
      note(session, *message, audio ? message->data : std::string());
      // Comes after note, so the frame that triggers the drop is still recorded.
      if (audio && options.drop_at_first_audio) co_return;
      if (audio && limited && !reported) {
        reported = true;
        Json failed = fun_asr_event("task-failed");
        failed["header"]["error_code"] = "Throttling";
        failed["header"]["error_message"] = kTrafficLimit;
        co_await send_json(peer, failed);
      } else if (audio && !limited) {
        const Json partial = fun_asr_event("result-generated", sentence("…", false));
        co_await send_json(peer, partial);
      }
      // Audio frames go through the parser as well; with exceptions off, PCM bytes do not throw,
      // and the !audio test below keeps them from being taken for a command.
      const Json event = Json::parse(message->data, nullptr, false);
      const bool finish = !audio && event.is_object() && event["header"].value("action", "") == "finish-task";
      if (finish && !limited) {
        for (const std::string& text : options.transcripts) {
          const Json ended = fun_asr_event("result-generated", sentence(text, true));
          co_await send_json(peer, ended);
        }
        const Json finished = fun_asr_event("task-finished");
        co_await send_json(peer, finished);
      }
    }
  }

  FakeAliyunOptions options;
  // Guards creations, deleted and sessions_seen. The options are only read once construction is
  // done and need no lock.
  mutable std::mutex mutex;
  int creations = 0;
  std::vector<std::string> deleted;
  std::vector<AliyunSession> sessions_seen;
  HttpTestServer http_server;
  WsTestServer ws;
};

FakeAliyunServer::FakeAliyunServer(FakeAliyunOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
FakeAliyunServer::~FakeAliyunServer() = default;

std::string FakeAliyunServer::qwen_url() const { return impl_->ws.url("/api-ws/v1/realtime"); }
std::string FakeAliyunServer::fun_asr_url() const { return impl_->ws.url("/api-ws/v1/inference/"); }
std::string FakeAliyunServer::rest_base() const { return impl_->http_server.url(""); }
HttpTestServer& FakeAliyunServer::http() { return impl_->http_server; }

int FakeAliyunServer::vocabulary_creations() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->creations;
}

int FakeAliyunServer::vocabulary_deletions() const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<int>(impl_->deleted.size());
}

std::vector<std::string> FakeAliyunServer::deleted_vocabularies() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->deleted;
}

std::vector<HttpHeaders> FakeAliyunServer::handshakes() const { return impl_->ws.handshakes(); }

std::vector<AliyunSession> FakeAliyunServer::sessions() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->sessions_seen;
}

}  // namespace orvane::test
