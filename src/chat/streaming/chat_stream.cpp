#include "chat/streaming/chat_stream.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "ai/correction_request.h"
#include "ai/providers/model_wire.h"
#include "ai/providers/provider_registry.h"
#include "chat/running_chat.h"
#include "chat/streaming/stream_reader.h"
#include "core/runtime/detail/race.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "json/read_write.h"
#include "net/response_text.h"

namespace orvane::chat {

namespace chat_stream {

using orvane::json::Value;
namespace runtime = core::runtime;

// The wait for an answer, the one place where a streamed request counts its
// time: it begins at the request, and again at each event that carried (a
// piece of) the answer (ChatStreamReader::answer_events), and lasts until
// the next one, whatever else comes meanwhile. The response head and a
// router's keep-alive comments carry no answer: a stream of ": ping" is
// told of at 10 s and ended at 120 s as a silent service is. The wait may
// span many reads; each read is raced against what is left of it and the stop.
class AnswerWait {
 public:
  explicit AnswerWait(StreamSilenceObserver on_silence)
      : clock_(&runtime::Runtime::require_current("chat stream wait").clock()),
        began_(clock_->now_monotonic()),
        on_silence_(std::move(on_silence)) {}

  // An event carried an answer: a new wait begins now.
  void restart() {
    began_ = clock_->now_monotonic();
    told_ = false;
  }

  // `work` within what is left of the wait; `tell` false: its silence is not
  // told (something was shown already). A wait is told of once.
  template <class T>
  boost::asio::awaitable<Result<T>> bound(runtime::CancellationToken stop, boost::asio::awaitable<T> work,
                                          std::string_view timed_out, bool tell) {
    const auto elapsed = clock_->now_monotonic() - began_;
    const auto left = std::max<std::chrono::nanoseconds>(kChatStreamWaitLimit - elapsed, std::chrono::nanoseconds(0));
    std::optional<std::chrono::nanoseconds> notice_in;
    if (tell && on_silence_ && !told_) {
      notice_in = std::max<std::chrono::nanoseconds>(kChatStreamSilenceNotice - elapsed, std::chrono::nanoseconds(0));
    }
    auto limited = [](AnswerWait* wait, boost::asio::awaitable<T> inner, std::chrono::nanoseconds left,
                      std::optional<std::chrono::nanoseconds> notice_in,
                      std::string message) -> boost::asio::awaitable<Result<T>> {
      auto outcome =
          co_await runtime::timeout(left, runtime::detail::race(std::move(inner), wait->tell_of_silence(notice_in)));
      if (!outcome || !*outcome) co_return fail(std::move(message));
      co_return std::move(**outcome);
    };
    auto limited_work = limited(this, std::move(work), left, notice_in, std::string(timed_out));
    co_return co_await run_until_stopped(std::move(stop), std::move(limited_work));
  }

 private:
  // Tells the observer once the wait has lasted its notice time (none: not
  // told); never ends before the wait's limit, which ends the race.
  boost::asio::awaitable<void> tell_of_silence(std::optional<std::chrono::nanoseconds> notice_in) {
    if (notice_in) {
      // What is left at the notice time itself, whenever this step runs after it.
      const auto left = kChatStreamWaitLimit - (clock_->now_monotonic() - began_) - *notice_in;
      co_await runtime::sleep(*notice_in);
      told_ = true;
      on_silence_(std::chrono::duration_cast<std::chrono::milliseconds>(left));
    }
    co_await runtime::sleep(kChatStreamWaitLimit);
  }

  const core::Clock* clock_;
  std::chrono::steady_clock::time_point began_;
  StreamSilenceObserver on_silence_;
  bool told_ = false;  // set and read on the stream's task, between and inside its races
};

boost::asio::awaitable<Result<agent::ModelAnswer>> read_stream_within(net::HttpBodyStream body, bool chat_completions,
                                                                      std::string provider_id,
                                                                      runtime::CancellationToken stop,
                                                                      StreamObserver on_snapshot, AnswerWait& wait);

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

  // One wait from the request to the answer's first piece: the head does not end it.
  AnswerWait wait(std::move(on_silence));
  auto sending = prepared.client->send_streaming(std::move(prepared.request));
  auto sent = co_await wait.bound(stop, std::move(sending),
                                  "Chat streaming request failed: " + no_answer_within_limit(), true);
  if (!sent) co_return fail(std::move(sent.error()));
  if (!*sent) co_return fail("Chat streaming request failed: " + describe(sent->error()));
  net::HttpBodyStream stream = std::move(**sent);
  const net::HttpResponseHead head = stream.head();
  if (head.status < 200 || head.status >= 300) {
    auto reading = stream.read_all();
    AnswerWait refusal{StreamSilenceObserver()};  // the refusal's text has a wait of its own
    auto raw = co_await refusal.bound(stop, std::move(reading), std::string(), false);
    if (!raw && raw.error() == kCancelledText) co_return fail(std::move(raw.error()));
    const std::string bytes = raw && *raw ? std::move(**raw) : std::string();  // unreadable counts as empty
    const std::string text = net::decode_body_text(bytes, net::find_header(head.headers, "Content-Type"));
    co_return fail(fmt::format("API error {} {}: {}", head.status, net::reason_phrase(head.status),
                               truncate_error_detail(text)));
  }
  co_return co_await read_stream_within(std::move(stream), chat_completions, request.provider, std::move(stop),
                                        std::move(on_snapshot), wait);
}

boost::asio::awaitable<Result<agent::ModelAnswer>> read_chat_stream(net::HttpBodyStream body, bool chat_completions,
                                                                    std::string provider_id,
                                                                    core::runtime::CancellationToken stop,
                                                                    StreamObserver on_snapshot,
                                                                    StreamSilenceObserver on_silence) {
  chat_stream::AnswerWait wait(std::move(on_silence));
  co_return co_await chat_stream::read_stream_within(std::move(body), chat_completions, std::move(provider_id),
                                                     std::move(stop), std::move(on_snapshot), wait);
}

namespace chat_stream {

boost::asio::awaitable<Result<agent::ModelAnswer>> read_stream_within(net::HttpBodyStream body, bool chat_completions,
                                                                      std::string provider_id,
                                                                      runtime::CancellationToken stop,
                                                                      StreamObserver on_snapshot, AnswerWait& wait) {
  ChatStreamReader reader(chat_completions, std::move(provider_id));
  bool shown = false;  // a snapshot went to the observer: later silences are not told
  while (true) {
    auto next = body.next_chunk();
    auto chunk = co_await wait.bound(stop, std::move(next), "Chat streaming read failed: " + no_answer_within_limit(),
                                     !shown);
    if (!chunk) co_return fail(std::move(chunk.error()));
    if (!*chunk) co_return fail("Chat streaming read failed: " + describe(chunk->error()));
    if (!**chunk) co_return reader.end_of_body();
    const std::uint64_t answered = reader.answer_events();
    if (auto failed = reader.add_chunk(***chunk)) co_return std::move(*failed);
    for (auto step = reader.next_latest(); step.snapshot || step.outcome; step = reader.next_latest()) {
      if (step.outcome) co_return std::move(*step.outcome);
      shown = true;
      auto observed = co_await on_snapshot(*step.snapshot);
      if (!observed) co_return fail(std::move(observed.error()));
    }
    if (reader.answer_events() != answered) wait.restart();
  }
}

}  // namespace chat_stream

}  // namespace orvane::chat
