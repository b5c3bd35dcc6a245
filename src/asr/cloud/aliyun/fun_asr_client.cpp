/*
 * Runs one Fun-ASR recognition task over a WebSocket, from hotword upload to final text. The
 * connect function creates the vocabulary, opens the socket, sends run-task and waits for the
 * start; only then does the caller get the client. Audio then goes out as binary frames and
 * finish-task ends it, while receive_final_text turns server events into interim, final or failed
 * outcomes. The `closed_` flag links these operations: it stops further sends and reads and tells
 * close() to skip the close frame. The vocabulary has to be released on each failing path as well
 * as in close().
 */
#include "asr/cloud/aliyun/fun_asr_client.h"

#include <fmt/format.h>

#include <chrono>
#include <utility>

#include "asr/cloud/aliyun/aliyun_endpoints.h"
#include "asr/cloud/aliyun/dashscope_handshake.h"
#include "asr/cloud/log_target.h"
#include "asr/cloud/pcm_bytes.h"
#include "asr/cloud/stream_rules.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "core/uuid.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "net/transport_errors.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using net::WebSocketMessage;

// The first limit covers opening the connection, the second the whole wait for "task-started".
// Each single read has its own kReadLimit as well.
constexpr auto kConnectLimit = 20s;
constexpr auto kStartLimit = 8s;

constexpr std::string_view kClosedBeforeStart = "阿里云 Fun-ASR 任务启动前连接关闭";
constexpr std::string_view kInterrupted = "Aliyun Fun-ASR 连接在转写完成前中断，请重试";

std::string read_timeout_text() { return fmt::format("WebSocket read timeout ({}s)", kReadLimit.count()); }


void log_server_close(const net::CloseFrame& frame) {
  log::warn(kLogTarget, "[AliyunFunASR] WebSocket closed by server: code={}, reason={}", ws_close_code_name(frame.code),
            frame.reason);
}

}  // namespace

nlohmann::json build_fun_asr_run_task(const std::string& task_id, const std::string& model,
                                      const std::optional<std::string>& vocabulary_id) {
  nlohmann::json parameters = {{"sample_rate", 16000}, {"format", "pcm"}};
  // Trimming serves the blank test only; the id is sent exactly as given.
  if (vocabulary_id && !core::trim_white_space(*vocabulary_id).empty()) parameters["vocabulary_id"] = *vocabulary_id;
  return {{"header", {{"action", "run-task"}, {"task_id", task_id}, {"streaming", "duplex"}}},
          {"payload",
           {{"task_group", "audio"},
            {"task", "asr"},
            {"function", "recognition"},
            {"model", model},
            {"parameters", std::move(parameters)},
            {"input", nlohmann::json::object()}}}};
}

// The task_id must be the one sent with run-task, since it names the task to end.
nlohmann::json build_fun_asr_finish_task(const std::string& task_id) {
  return {{"header", {{"action", "finish-task"}, {"task_id", task_id}, {"streaming", "duplex"}}},
          {"payload", {{"input", nlohmann::json::object()}}}};
}

std::string fun_asr_event_summary(std::string_view text) {
  // With exceptions turned off, bad JSON comes back as a discarded value, so logging an event
  // cannot throw. The summary holds the event name and size, which keeps the transcript out of the
  // log.
  const auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return fmt::format("event=unparseable bytes={}", text.size());
  std::string event = "unknown";
  if (value.is_object()) {
    if (auto header = value.find("header"); header != value.end() && header->is_object()) {
      if (auto name = header->find("event"); name != header->end() && name->is_string()) event = name->get<std::string>();
    }
  }
  return fmt::format("event={} bytes={}", event, text.size());
}

AliyunFunAsrClient::AliyunFunAsrClient(std::unique_ptr<RealtimeSocket> socket, std::string task_id,
                                       std::string model, FunAsrVocabulary vocabulary)
    : socket_(std::move(socket)),
      task_id_(std::move(task_id)),
      model_(std::move(model)),
      vocabulary_(std::move(vocabulary)) {}

// The samples must be 16 kHz, the rate run-task announces. An empty span succeeds without putting
// a frame on the wire.
asio::awaitable<Result<void>> AliyunFunAsrClient::send_audio(std::span<const std::int16_t> samples) {
  if (closed_) co_return fail("Stream is closed");
  if (samples.empty()) co_return Result<void>{};
  auto frame = WebSocketMessage::binary_message(pcm_le_bytes(samples));
  co_return co_await socket_->send_explained(std::move(frame), kSendLimit);
}

asio::awaitable<Result<void>> AliyunFunAsrClient::finish_audio() {
  // Unlike send_audio, a closed stream counts as success here; the next receive_final_text then
  // reports the interruption.
  if (closed_) co_return Result<void>{};
  auto frame = WebSocketMessage::text_message(build_fun_asr_finish_task(task_id_).dump());
  log::debug(kLogTarget, "[AliyunFunASR] Sending finish-task");
  co_return co_await socket_->send_explained(std::move(frame), kSendLimit);
}

// Each call reads until there is something to report, so the caller repeats it after every
// AsrInterim until a final text or an error arrives. Sentence texts are kept in members because
// they must survive between those calls.
asio::awaitable<AsrOutcome> AliyunFunAsrClient::receive_final_text() {
  for (;;) {
    // The branches below that set `closed_` and continue rely on this check to turn a lost
    // connection into the interrupted message.
    if (closed_) co_return AsrServiceFailure{std::string(kInterrupted)};
    // Three layers come back: no value when the limit passed, then an error from the socket, then
    // an empty optional when there is no further message. The limit starts afresh for each
    // message, so it bounds silence and not the whole transcription.
    auto waited = co_await core::runtime::timeout(kReadLimit, socket_->receive());
    if (!waited) {
      closed_ = true;
      co_return AsrError{read_timeout_text()};
    }
    if (!*waited) {
      closed_ = true;
      co_return AsrError{"WebSocket error: " + waited->error().message};
    }
    std::optional<WebSocketMessage>& message = **waited;
    if (!message) {
      closed_ = true;
      continue;
    }
    if (message->kind == WebSocketMessage::Kind::close) {
      if (message->close) log_server_close(*message->close);
      closed_ = true;
      continue;
    }
    if (message->kind != WebSocketMessage::Kind::text) continue;  // pings are answered by the connection
    log::debug(kLogTarget, "[AliyunFunASR] Received event: {}", fun_asr_event_summary(message->data));
    auto event = read_fun_asr_message(message->data);
    // `closed_` stays false after an unreadable event, so close() still sends its close frame.
    if (!event) co_return AsrError{"Failed to parse Fun-ASR event: " + event.error()};

    const std::string& name = event->header.event;
    if (name == "task-started") continue;
    if (name == "result-generated") {
      std::string text = fun_asr_sentence_text(*event);
      // Payload, output and sentence are all optional, so each is tested before the next is read;
      // a missing sentence_end counts as not ended.
      const bool ended = event->payload && event->payload->output && event->payload->output->sentence &&
                         event->payload->output->sentence->sentence_end.value_or(false);
      if (ended) {
        // An ended sentence is appended and the loop reads on without returning. The partial text
        // is cleared because the ended sentence replaces it.
        partial_text_.clear();
        final_text_ += text;
        continue;
      }
      // Each interim overwrites the last one and carries the current sentence only, without the
      // sentences already ended.
      partial_text_ = text;
      co_return AsrInterim{std::move(text), 0};
    }
    if (name == "task-finished") {
      closed_ = true;
      // If "你好" and "再见" ended, the result is "你好再见". The last partial is used only when no
      // sentence ended, and if there was none either the final text is empty.
      if (!final_text_.empty()) co_return AsrFinal{std::exchange(final_text_, {})};
      co_return AsrFinal{std::exchange(partial_text_, {})};
    }
    if (name == "task-failed") {
      closed_ = true;
      co_return AsrServiceFailure{fun_asr_task_failed_message(event->header)};
    }
    log::debug(kLogTarget, "[AliyunFunASR] Ignoring event: {}", name);
  }
}

asio::awaitable<Result<void>> AliyunFunAsrClient::close() {
  // The flag is set after the frame, so a second call sends none.
  if (!closed_) {
    co_await socket_->send_close(kCloseLimit);
    closed_ = true;
  }
  // Released outside the branch above, because the vocabulary lives on the service and outlasts a
  // connection that is already gone.
  co_await vocabulary_.release(kVocabularyDeleteFailed);
  co_return Result<void>{};
}

asio::awaitable<void> AliyunFunAsrClient::release_vocabulary() {
  co_await vocabulary_.release(kVocabularyDeleteFailed);
}

asio::awaitable<Result<void>> AliyunFunAsrClient::send_run_task(const std::optional<std::string>& vocabulary_id) {
  const nlohmann::json run_task = build_fun_asr_run_task(task_id_, model_, vocabulary_id);
  // Read back from the built message, so the log reflects what is really sent. `run_task` is
  // const, and its operator[] needs existing keys; build_fun_asr_run_task sets both.
  const bool with_vocabulary = run_task["payload"]["parameters"].contains("vocabulary_id");
  log::debug(kLogTarget, "[AliyunFunASR] Sending run-task: task_id={} model={} vocabulary={}", task_id_, model_,
             with_vocabulary);
  auto frame = WebSocketMessage::text_message(run_task.dump());
  co_return co_await socket_->send_explained(std::move(frame), kSendLimit);
}

// Stricter than receive_final_text: a closed connection fails at once instead of looping, and
// audio events are not expected yet.
asio::awaitable<Result<void>> AliyunFunAsrClient::wait_for_fun_asr_task_started() {
  for (;;) {
    auto waited = co_await core::runtime::timeout(kReadLimit, socket_->receive());
    if (!waited) {
      closed_ = true;
      co_return fail(read_timeout_text());
    }
    if (!*waited) {
      closed_ = true;
      co_return fail("WebSocket error: " + waited->error().message);
    }
    std::optional<WebSocketMessage>& message = **waited;
    if (!message) {
      closed_ = true;
      co_return fail(std::string(kClosedBeforeStart));
    }
    // Inside this switch `continue` goes on with the outer loop, while `break` only leaves the
    // switch and falls through to the event parsing.
    switch (message->kind) {
      case WebSocketMessage::Kind::close:
        if (message->close) log_server_close(*message->close);
        closed_ = true;
        co_return fail(std::string(kClosedBeforeStart));
      case WebSocketMessage::Kind::ping:
        // A keepalive while the service prepares the task: the connection
        // has answered it, and the start is still on its way.
        continue;
      case WebSocketMessage::Kind::text:
        break;
      default:
        co_return fail(std::string(kClosedBeforeStart));
    }
    log::debug(kLogTarget, "[AliyunFunASR] Received event: {}", fun_asr_event_summary(message->data));
    auto event = read_fun_asr_message(message->data);
    if (!event) co_return fail("Failed to parse Fun-ASR event: " + event.error());
    if (event->header.event == "task-started") {
      log::info(kLogTarget, "[AliyunFunASR] Task started");
      co_return Result<void>{};
    }
    if (event->header.event == "task-failed") co_return fail(fun_asr_task_failed_message(event->header));
    log::debug(kLogTarget, "[AliyunFunASR] Ignoring event before start: {}", event->header.event);
  }
}

// The vocabulary comes first because run-task must carry its id. From then on, each early return
// releases it before reporting the error.
asio::awaitable<Result<std::unique_ptr<AliyunFunAsrClient>>> aliyun_fun_asr_connect(FunAsrConnect connect) {
  const std::string url = fun_asr_ws_endpoint(connect.endpoint);
  std::string model = fun_asr_model_or_default(connect.model);

  FunAsrVocabulary vocabulary;
  std::optional<std::string> vocabulary_id;
  if (auto entries = fun_asr_hotword_entries(connect.hotwords); !entries.empty()) {
    // Hotwords are an aid, not a condition: if creation fails, the error is logged and the task
    // starts without a vocabulary.
    auto created = co_await create_fun_asr_vocabulary(connect.rest, connect.api_key, model, std::move(entries));
    if (created) {
      // The id is copied before the next line moves it into the owner; the other order would leave
      // run-task with a moved-from string.
      vocabulary_id = *created;
      vocabulary = FunAsrVocabulary(connect.rest, connect.api_key, std::move(*created));
    } else {
      log::warn(kLogTarget, "[AliyunFunASR] hotword vocabulary unavailable: {}", net::redact_error_urls(created.error()));
    }
  }

  const net::HttpClientSets& clients = connect.network.clients ? *connect.network.clients : net::http_clients();
  log::info(kLogTarget, "[AliyunFunASR] websocket_connect_start mode={} hotwords={}",
            net::proxy_mode_name(clients.current_proxy_mode()), connect.hotwords.size());
  auto request = dashscope_handshake(url, connect.api_key, false);
  if (!request) {
    co_await vocabulary.release(kVocabularyCleanupFailed);
    co_return fail(request.error());
  }
  auto connected = co_await core::runtime::timeout(
      kConnectLimit, net::connect_websocket_via_proxy(std::move(*request), connect.network));
  if (!connected) {
    co_await vocabulary.release(kVocabularyCleanupFailed);
    co_return fail("阿里云 Fun-ASR 连接超时，请检查网络");
  }
  // The outer value only says the limit was met; the connection attempt's own result sits inside
  // it.
  if (!*connected) {
    co_await vocabulary.release(kVocabularyCleanupFailed);
    co_return fail("阿里云 Fun-ASR 连接失败: " + net::redact_error_urls(connected->error().message));
  }
  net::WsConnection& connection = **connected;
  log::info(kLogTarget, "[AliyunFunASR] Connected, response status: {} {}", connection.reply.status,
            net::reason_phrase(connection.reply.status));

  // From here the client owns the vocabulary and the local object is moved from, so later failures
  // must release through the client.
  auto client = std::make_unique<AliyunFunAsrClient>(std::make_unique<RealtimeSocket>(std::move(connection.stream)),
                                                     "task_" + core::uuid_v4(), std::move(model), std::move(vocabulary));
  if (auto sent = co_await client->send_run_task(vocabulary_id); !sent) {
    co_await client->release_vocabulary();
    co_return fail(sent.error());
  }
  // The limit spans the entire wait, so pings and ignored events do not extend it.
  auto started = co_await core::runtime::timeout(kStartLimit, client->wait_for_fun_asr_task_started());
  if (!started || !*started) {
    co_await client->release_vocabulary();
    // With `started` set, the wait itself failed and its own message is passed on; otherwise the
    // limit ran out.
    co_return fail(started ? started->error() : std::string("阿里云 Fun-ASR 任务启动超时"));
  }
  co_return std::move(client);
}

}  // namespace orvane::asr::cloud
