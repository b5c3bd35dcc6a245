#include "chat/streaming/chat_stream.h"

#include <fmt/format.h>

#include "ai/correction_request.h"
#include "ai/providers/model_wire.h"
#include "ai/providers/provider_registry.h"
#include "chat/running_chat.h"
#include "chat/streaming/stream_reader.h"
#include "core/runtime/detail/race.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "json/read_write.h"
#include "net/response_text.h"

namespace orvane::chat {

namespace chat_stream {

using orvane::json::Value;
namespace runtime = core::runtime;

// Tells `on_silence` (when given) once a wait has lasted its notice time;
// never ends before the wait's limit, which ends the wait.
boost::asio::awaitable<void> tell_of_silence(StreamSilenceObserver on_silence) {
  if (on_silence) {
    co_await runtime::sleep(kChatStreamSilenceNotice);
    on_silence(kChatStreamWaitLimit - kChatStreamSilenceNotice);
  }
  co_await runtime::sleep(kChatStreamWaitLimit);
}

// A wait of the stream: `work` raced against the stop and the 120 s limit.
template <class T>
boost::asio::awaitable<Result<T>> bounded_wait(runtime::CancellationToken stop, boost::asio::awaitable<T> work,
                                               std::string_view timed_out, StreamSilenceObserver on_silence = {}) {
  auto limited = [](boost::asio::awaitable<T> inner, std::string message,
                    StreamSilenceObserver told) -> boost::asio::awaitable<Result<T>> {
    auto outcome = co_await runtime::timeout(
        kChatStreamWaitLimit, runtime::detail::race(std::move(inner), tell_of_silence(std::move(told))));
    if (!outcome || !*outcome) co_return fail(std::move(message));
    co_return std::move(**outcome);
  };
  auto limited_work = limited(std::move(work), std::string(timed_out), std::move(on_silence));
  co_return co_await run_until_stopped(std::move(stop), std::move(limited_work));
}

std::string describe(const net::HttpError& error) { return error.message(); }

// In the transport's own words for a time-out, which the error rules know.
std::string no_answer_within_limit() {
  const net::HttpError timed_out{.kind = net::HttpErrorKind::timeout,
                                 .detail = fmt::format("no answer within {} s", kChatStreamWaitLimit.count())};
  return describe(timed_out);
}

}  // namespace chat_stream

orvane::json::Value enable_stream_options(bool chat_completions, const agent::LlmRequest& request) {
  agent::LlmRequest long_answers = request;
  long_answers.assistant_chat = true;
  orvane::json::Value body = agent::build_llm_request_body(long_answers);
  body["stream"] = true;
  if (chat_completions) body["stream_options"] = {{"include_usage", true}};
  return body;
}

boost::asio::awaitable<Result<agent::ModelAnswer>> stream_chat_turn(agent::LlmRequest request,
                                                                    core::runtime::CancellationToken stop,
                                                                    StreamObserver on_snapshot,
                                                                    StreamSilenceObserver on_silence) {
  using namespace chat_stream;
  const ai::LanguageModelProvider& entry = ai::wire_provider(request.provider);
  const bool streams = !entry.member_service &&
                       (entry.wire == ai::WireFormat::chat_completions || entry.wire == ai::WireFormat::responses);
  if (!streams) co_return fail("Chat streaming is not supported for provider " + request.provider);
  const bool chat_completions = entry.wire == ai::WireFormat::chat_completions;
  const std::string url = ai::model_endpoint_url(entry, request.base_url, request.model, request.api_key);
  ai::PreparedRequest prepared = ai::provider_auth_headers(request.provider, url, request.api_key);
  prepared.request.timeout.reset();  // the waits below have their own limits
  prepared.request.body = orvane::json::write_compact(enable_stream_options(chat_completions, request));

  auto sending = prepared.client->send_streaming(std::move(prepared.request));
  auto sent = co_await bounded_wait(stop, std::move(sending), "Chat streaming request failed: " + no_answer_within_limit(),
                                    on_silence);
  if (!sent) co_return fail(std::move(sent.error()));
  if (!*sent) co_return fail("Chat streaming request failed: " + describe(sent->error()));
  net::HttpBodyStream stream = std::move(**sent);
  const net::HttpResponseHead head = stream.head();
  if (head.status < 200 || head.status >= 300) {
    auto reading = stream.read_all();
    auto raw = co_await bounded_wait(stop, std::move(reading), std::string());
    if (!raw && raw.error() == kCancelledText) co_return fail(std::move(raw.error()));
    const std::string bytes = raw && *raw ? std::move(**raw) : std::string();  // unreadable counts as empty
    const std::string text = net::decode_body_text(bytes, net::find_header(head.headers, "Content-Type"));
    co_return fail(fmt::format("API error {} {}: {}", head.status, net::reason_phrase(head.status),
                               truncate_error_detail(text)));
  }
  co_return co_await read_chat_stream(std::move(stream), chat_completions, request.provider, std::move(stop),
                                      std::move(on_snapshot), std::move(on_silence));
}

boost::asio::awaitable<Result<agent::ModelAnswer>> read_chat_stream(net::HttpBodyStream body, bool chat_completions,
                                                                    std::string provider_id,
                                                                    core::runtime::CancellationToken stop,
                                                                    StreamObserver on_snapshot,
                                                                    StreamSilenceObserver on_silence) {
  using namespace chat_stream;
  ChatStreamReader reader(chat_completions, std::move(provider_id));
  bool shown = false;  // a snapshot went to the observer: later silences are not told
  while (true) {
    auto next = body.next_chunk();
    StreamSilenceObserver told = shown ? StreamSilenceObserver() : on_silence;
    auto chunk = co_await bounded_wait(stop, std::move(next), "Chat streaming read failed: " + no_answer_within_limit(),
                                       std::move(told));
    if (!chunk) co_return fail(std::move(chunk.error()));
    if (!*chunk) co_return fail("Chat streaming read failed: " + describe(chunk->error()));
    if (!**chunk) co_return reader.end_of_body();
    if (auto failed = reader.add_chunk(***chunk)) co_return std::move(*failed);
    for (auto step = reader.next_latest(); step.snapshot || step.outcome; step = reader.next_latest()) {
      if (step.outcome) co_return std::move(*step.outcome);
      shown = true;
      auto observed = co_await on_snapshot(*step.snapshot);
      if (!observed) co_return fail(std::move(observed.error()));
    }
  }
}

}  // namespace orvane::chat
