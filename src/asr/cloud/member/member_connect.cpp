/*
 * Runs the handshake of a recognition session as a chain of coroutines: token, WebSocket, first
 * message, configuration, readiness. Each step needs the one before it, so the configuration goes
 * out only after the first message was read, and the wait for readiness starts after the
 * configuration was sent. A step that fails ends the chain with its message and no connection
 * comes back; new attempts happen only while the token is fetched and the socket opened. One
 * context passes through the steps, so deadlines and logged durations come from the same clock.
 * The frame and text helpers at the end hold no state between calls.
 */
#include "asr/cloud/member/member_connect.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>

#include "account/account_service.h"
#include "asr/cloud/log_target.h"
#include "asr/cloud/member/member_messages.h"
#include "asr/cloud/retrying_ws_connect.h"
#include "core/runtime/runtime.h"
#include "core/text.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "net/transport_errors.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Instant = std::chrono::steady_clock::time_point;

// Counted from the start of the wait on an open socket, so time spent on the token or the connect
// does not use it up.
constexpr auto kFirstMessageLimit = 10s;
// One budget for the whole wait, shared by however many frames arrive before the service is ready.
constexpr auto kReadinessLimit = 10s;
constexpr std::string_view kDefaultMemberModel = "orvane-asr";

// Whole milliseconds, cut toward zero: 1.9 ms is logged as 1.
long long ms(std::chrono::nanoseconds duration) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

std::string status_text(std::uint16_t status) {
  return fmt::format("{} {}", status, net::reason_phrase(status));
}

// The connect's clock and client set, and when it started.
struct ConnectContext {
  // Held by reference, like the client set, so both must outlive the handshake. The context itself
  // lives in the frame of member_asr_connect, which awaits each helper that borrows it.
  const core::Clock& clock;
  const net::HttpClientSets& clients;
  Instant started;

  long long since_start() const { return ms(clock.now_monotonic() - started); }
};

// Handed out by acquire_token only after the address has passed check_member_ws_address, so
// open_socket can connect to it directly.
struct Token {
  MemberTokenResponse reply;
  std::string address;
};

// Posts for a token, repeats the request once if the transport failed in a retryable way, then
// checks the status, reads the reply and derives the socket address. open_socket calls this anew
// for each attempt, so two attempts can make up to four POSTs.
asio::awaitable<Result<Token>> acquire_token(const MemberConnect& connect, const ConnectContext& context,
                                             std::string_view account_base) {
  const std::string mode_name(net::proxy_mode_name(context.clients.current_proxy_mode()));
  log::debug(kLogTarget, "[ASR] OrvaneMember: token_request_start path={} proxy_mode={}", kMemberTokenPath, mode_name);
  const Instant requested = context.clock.now_monotonic();
  // The path brings its own leading slash, so the base is expected without a trailing one.
  const std::string url = std::string(account_base) + std::string(kMemberTokenPath);
  auto response = co_await request_speech_token(url, connect.login_token, connect.model, &context.clients);
  bool retried = false;
  // Only a request that got no response can be repeated here. An answer with an error status, say
  // 503, counts as a response and goes to the status check below without a second POST.
  if (!response && net::is_retryable_transport_error(response.error())) {
    const bool refreshed = net::http_clients().refresh_no_proxy_client();
    account::log_account_api_transport_retry("OrvaneMemberAsrToken", response.error().message(), refreshed);
    response = co_await request_speech_token(url, connect.login_token, connect.model, &context.clients);
    retried = true;
  }
  // After a repeat this is the second request's error; the first one is kept in the retry log
  // alone.
  if (!response) co_return fail("获取语音识别令牌失败: " + net::describe_request_error(response.error()));
  log::info(kLogTarget, "[ASR] OrvaneMember: token_http_response path={} status={} elapsed_ms={} retry={}",
            kMemberTokenPath, status_text(response->status), ms(context.clock.now_monotonic() - requested), retried);
  if (!response->success()) {
    // The 401 is singled out just for the log; member_error_message below gives it the text that
    // callers recognise as an expired login.
    if (response->status == 401) {
      log::warn(kLogTarget, "[ASR] OrvaneMember: speech token rejected with 401, treating as auth expired");
    }
    co_return fail(member_error_message(response->status, response->body));
  }
  auto reply = read_member_token_response(response->body);
  if (!reply) co_return fail(std::string(kMemberTokenParseFailed) + reply.error());
  std::string address = member_ws_address(account_base, *reply);
  // The address can carry the token in its query, so the log tells only whether there is one.
  // has_ws_url is true for a derived address too, and false when the reply names an empty one.
  log::info(kLogTarget, "[ASR] OrvaneMember: token_ready path={} elapsed_ms={} has_ws_url={}", kMemberTokenPath,
            ms(context.clock.now_monotonic() - requested), !address.empty());
  // Applies to derived addresses as well as to those the reply names, and comes before any socket
  // is opened.
  if (auto allowed = check_member_ws_address(address, account_base); !allowed) {
    log::warn(kLogTarget, "[ASR] OrvaneMember: refusing a socket address outside the account service's host");
    co_return fail(allowed.error());
  }
  co_return Token{std::move(*reply), std::move(address)};
}

// The WebSocket after at most two attempts, each with a fresh token.
asio::awaitable<Result<MemberConnection>> open_socket(const MemberConnect& connect, const ConnectContext& context) {
  const std::string account_base = account::account_service().base_url;
  // Lives outside the lambda so that it outlasts the attempts. Each new token overwrites it, which
  // leaves the trace id of the token the open socket was made with.
  std::optional<std::string> session_id;
  // Captures this coroutine's locals by reference. They stay valid because open_socket is
  // suspended in the co_await below for as long as attempts run.
  auto prepare = [&](int attempt) -> asio::awaitable<Result<WsAttempt>> {
    const Instant attempt_started = context.clock.now_monotonic();
    auto token = co_await acquire_token(connect, context, account_base);
    if (!token) co_return fail(token.error());
    log::info(kLogTarget, "[ASR] OrvaneMember: token_acquired attempt={}/{} elapsed_ms={} total_ms={}", attempt,
              kWsConnectAttempts, ms(context.clock.now_monotonic() - attempt_started), context.since_start());
    session_id = token->reply.trace_id;
    co_return WsAttempt{.target = std::move(token->address)};
  };
  // The address may hold the token in its query, so URLs are redacted first and both the message
  // and the log detail use the redacted text.
  auto describe_failure = [](const net::WsConnectError& error) {
    std::string message = net::redact_error_urls(error.message);
    return WsAttemptFailure{.message = message, .log_detail = "error=" + message};
  };
  RetryingWsConnect attempts{.tag = "[ASR] OrvaneMember:",
                             .refresh_reason = "orvane_member_asr_reqwest_ws_retry",
                             .prepare = prepare,
                             .describe_failure = describe_failure,
                             .log_attempt_elapsed = true,
                             .log_exhausted = false,
                             .exhausted_prefix = "WebSocket 连接失败: ",
                             .network = connect.network};
  auto connection = co_await retrying_ws_connect(std::move(attempts));
  if (!connection) co_return fail(connection.error());
  log::info(kLogTarget, "[ASR] OrvaneMember: websocket_connect_success total_ms={} status={}", context.since_start(),
            status_text(connection->reply.status));
  // The readiness keeps its default here; member_asr_connect sets the real one once the service
  // has reported it.
  co_return MemberConnection{.socket = std::make_unique<RealtimeSocket>(std::move(connection->stream)),
                          .session_id = std::move(session_id)};
}

// The service's first message: "connected", or a refusal.
asio::awaitable<Result<void>> await_first_message(RealtimeSocket& socket, const ConnectContext& context) {
  const Instant connected_at = context.clock.now_monotonic();
  // The result has three layers, tested from the outside in: no value means the limit passed, an
  // inner error means the read failed, and an empty optional inside that means the socket closed.
  // Only then is there a frame to look at.
  auto received = co_await socket.next(kFirstMessageLimit);
  if (!received) co_return fail("等待连接确认超时");
  if (!*received) co_return fail("读取连接消息失败: " + received->error().message);
  if (!**received) co_return fail("WebSocket 意外关闭");
  const net::WebSocketMessage& frame = ***received;
  // A first frame that is not text is used up without being parsed, and the handshake goes on to
  // the configuration.
  if (frame.kind != net::WebSocketMessage::Kind::text) co_return Result<void>{};
  auto message = read_member_ws_message(frame.data);
  if (!message) co_return fail("解析消息失败: " + message.error());
  if (message->type == "error") co_return fail("连接被拒绝: " + message->message.value_or(""));
  // Of the messages that parse, only "error" refuses the connection. Another type is logged and
  // accepted, and the frame is used up either way.
  if (message->type != "connected") {
    log::warn(kLogTarget, "[ASR] OrvaneMember: unexpected first message type: {}", message->type);
  }
  log::info(kLogTarget, "[ASR] OrvaneMember: connected, sessionId={}, wait_ms={}, total_ms={}",
            message->session_id.value_or(""), ms(context.clock.now_monotonic() - connected_at), context.since_start());
  co_return Result<void>{};
}

// Builds the configuration, rebuilds it without hotwords if it is too large, and fails if that is
// still not enough. The limit is measured on the finished JSON, so escapes and keys count too.
asio::awaitable<Result<void>> send_config(RealtimeSocket& socket, const MemberConnect& connect,
                                          const ConnectContext& context) {
  // Serves both builds of the message and the log, so a blank setting is also logged as
  // has_language=false.
  const std::optional<std::string> language = [&]() -> std::optional<std::string> {
    if (!connect.language) return std::nullopt;
    const std::string_view trimmed = core::trim_white_space(*connect.language);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
  }();
  std::string text = member_config_message(connect.hotwords, language, connect.correction);
  // Exactly 245760 bytes still pass. A message of 250000 bytes with 20000 of them hotwords is
  // rebuilt at roughly 230000 and sent.
  if (text.size() > kMemberConfigLimit && connect.hotwords) {
    log::warn(kLogTarget, "[ASR] OrvaneMember: config message too large ({} bytes > {} limit), dropping hotwords only",
              text.size(), kMemberConfigLimit);
    text = member_config_message(std::nullopt, language, connect.correction);
  }
  // Correction texts are not shortened to fit: the session fails here and the user is told what to
  // reduce.
  if (text.size() > kMemberConfigLimit) co_return fail("会员语音纠错配置过大，请减少词典、记忆或技能内容");

  const Instant sending = context.clock.now_monotonic();
  // Taken before the text is moved into the frame, because its size cannot be relied on
  // afterwards.
  const std::size_t bytes = text.size();
  net::WebSocketMessage frame = net::WebSocketMessage::text_message(std::move(text));
  auto sent = co_await socket.send(std::move(frame));
  if (!sent) co_return fail("发送 config 消息失败: " + sent.error().message);
  log::info(kLogTarget,
            "[ASR] OrvaneMember: config_sent elapsed_ms={} total_ms={} bytes={} has_hotwords={} has_language={} "
            "has_member_correction={}",
            ms(context.clock.now_monotonic() - sending), context.since_start(), bytes, connect.hotwords.has_value(),
            language.has_value(), connect.correction.has_value());
  co_return Result<void>{};
}

// Reads frames until one of them settles the matter. The deadline is fixed before the loop, so
// ignored frames do not extend it: one that arrives after 4 s leaves 6 s for the rest.
asio::awaitable<Result<MemberReadiness>> await_readiness(RealtimeSocket& socket, const ConnectContext& context) {
  const Instant configured = context.clock.now_monotonic();
  const Instant deadline = configured + kReadinessLimit;
  for (;;) {
    const auto left = deadline - context.clock.now_monotonic();
    // Catches a budget used up by earlier frames, so that next is not called with a zero or
    // negative limit.
    if (left <= 0ns) co_return fail("等待语音识别服务就绪超时");
    auto received = co_await socket.next(left);
    if (!received) co_return fail("等待语音识别服务就绪超时");
    if (!*received) co_return fail("读取语音识别服务就绪消息失败: " + received->error().message);
    if (!**received) co_return fail("WebSocket 意外关闭（等待语音识别服务就绪）");
    // Buffering is accepted here, so the handshake may end before the service recognises audio;
    // the caller learns which it was from the returned value. MemberKeepWaiting matches neither
    // test below and leads to the next round.
    MemberReadinessStep step = member_readiness_message(***received, true);
    if (auto* error = std::get_if<MemberReadinessError>(&step)) co_return fail(std::move(error->message));
    if (auto* readiness = std::get_if<MemberReadiness>(&step)) {
      log::info(kLogTarget, "[ASR] OrvaneMember: readiness={} wait_ms={} total_ms={}",
                *readiness == MemberReadiness::Buffering ? "Buffering" : "Ready",
                ms(context.clock.now_monotonic() - configured), context.since_start());
      log::info(kLogTarget, "[ASR] OrvaneMember: handshake_ready total_ms={}", context.since_start());
      co_return *readiness;
    }
  }
}

}  // namespace

// An empty model stays empty, and request_speech_token then names no model in its request.
std::string member_asr_model_or_default(const config::OrvaneMemberAsrConfig& section) {
  return section.model ? *section.model : std::string(kDefaultMemberModel);
}

// Absent options leave their key out instead of sending null; with none given the result is
// {"type":"config"}.
std::string member_config_message(const std::optional<std::string>& hotwords, const std::optional<std::string>& language,
                                  const std::optional<MemberCorrectionSettings>& correction) {
  nlohmann::ordered_json message = {{"type", "config"}};
  if (hotwords) message["hotwords"] = *hotwords;
  if (language) message["language"] = *language;
  if (correction) {
    nlohmann::ordered_json settings = {{"enabled", correction->enabled},
                                       {"voice_input_revision", correction->voice_input_revision}};
    // Pointers spare a copy of texts that can be long. The order of this table is the order of the
    // keys in the message.
    const std::pair<const char*, const std::optional<std::string>*> optional_texts[] = {
        {"organize_level", &correction->organize_level},
        {"dictionary", &correction->dictionary},
        {"personal_preference", &correction->personal_preference},
        {"personal_memory", &correction->personal_memory},
        {"skills", &correction->skills}};
    for (const auto& [key, value] : optional_texts) {
      if (*value) settings[key] = **value;
    }
    message["member_correction"] = std::move(settings);
  }
  // Compact output with non-ASCII text left as UTF-8, so a common Chinese character takes 3 bytes
  // of the limit and not a 6-byte escape. Invalid UTF-8 is replaced by U+FFFD, where the default
  // handler would throw.
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The body is ignored for a 401. The prefix before the colon is matched by
// is_member_service_error_text and by the provider's open_stream, so it has to change in all three
// places together.
std::string member_error_message(std::uint16_t status, std::string_view body) {
  if (status == 401) return "AUTH_EXPIRED: 登录已过期，请重新登录";
  return net::http_status_error_message(status, body);
}

// The prefix is itself 13 characters long, so it also counts with nothing after it.
bool is_member_service_error_text(std::string_view text) {
  return text.size() >= 13 && text.starts_with("AUTH_EXPIRED:");
}

// Sorts one frame into ready, failed or keep waiting. It keeps no state and reads no socket, so
// the caller owns the loop and the deadline.
MemberReadinessStep member_readiness_message(const net::WebSocketMessage& frame, bool accept_buffering) {
  if (frame.kind == net::WebSocketMessage::Kind::close) {
    return MemberReadinessError{"WebSocket 意外关闭（等待语音识别服务就绪）"};
  }
  if (frame.kind != net::WebSocketMessage::Kind::text) return MemberKeepWaiting{};
  auto message = read_member_ws_message(frame.data);
  if (!message) return MemberReadinessError{std::string(kMemberReadinessParseFailed) + message.error()};
  // When buffering is not accepted this message falls through to the log at the end and the wait
  // goes on until "ready".
  if (message->type == "buffering_ready" && accept_buffering) return MemberReadiness::Buffering;
  if (message->type == "ready") return MemberReadiness::Ready;
  if (message->type == "error") {
    // A message "busy" with code "E1" reads "busy (E1)"; an absent or empty code adds nothing.
    std::string detail = message->message.value_or("");
    if (message->code && !message->code->empty()) detail += " (" + *message->code + ")";
    return MemberReadinessError{"语音识别错误: " + detail};
  }
  // The session is over before audio was accepted, so waiting on would only run into the deadline.
  if (message->type == "final") return MemberReadinessError{"语音识别服务在音频发送完成前提前结束"};
  log::debug(kLogTarget, "[ASR] OrvaneMember: ignoring message while waiting for readiness: {}", message->type);
  return MemberKeepWaiting{};
}

// Takes its texts by value so that the coroutine owns them while suspended; a client set passed by
// pointer must outlive the call. An error status comes back as a response, so callers have to test
// success() themselves.
asio::awaitable<std::expected<net::HttpResponse, net::HttpError>> request_speech_token(
    std::string url, std::string login_token, std::optional<std::string> model, const net::HttpClientSets* clients) {
  net::HttpRequest request{.method = "POST",
                           .url = std::move(url),
                           .headers = {{"Authorization", "Bearer " + login_token},
                                       {"Content-Type", "application/json"}}};
  // Without a model, or with a blank one, the POST goes out with no body. " orvane-asr " is sent
  // as {"model":"orvane-asr"}.
  if (model) {
    if (const std::string_view trimmed = core::trim_white_space(*model); !trimmed.empty()) {
      request.body = nlohmann::json{{"model", trimmed}}.dump();
    }
  }
  // Null selects the shared client set.
  const net::HttpClientSets& set = clients ? *clients : net::http_clients();
  auto client = set.http_client_for_provider("orvane_member");
  co_return co_await client->send(std::move(request));
}

// Owns the parameters in its frame, which is why the helpers can take them by reference. On a
// failure after the socket has opened, returning destroys the connection and with it the socket.
asio::awaitable<Result<MemberConnection>> member_asr_connect(MemberConnect connect) {
  // Has to run where a runtime is current, since the clock comes from it.
  const core::Clock& clock = core::runtime::Runtime::require_current("member_asr_connect").clock();
  const ConnectContext context{clock, connect.network.clients ? *connect.network.clients : net::http_clients(),
                               clock.now_monotonic()};
  auto connection = co_await open_socket(connect, context);
  if (!connection) co_return fail(connection.error());
  if (auto first = co_await await_first_message(*connection->socket, context); !first) co_return fail(first.error());
  if (auto configured = co_await send_config(*connection->socket, connect, context); !configured) {
    co_return fail(configured.error());
  }
  auto readiness = co_await await_readiness(*connection->socket, context);
  if (!readiness) co_return fail(readiness.error());
  connection->readiness = *readiness;
  co_return std::move(*connection);
}

}  // namespace orvane::asr::cloud
