/*
 * Builds the URL and JSON body of a transcription request and turns the event stream that answers
 * it into one transcript. read_stepfun_sse_transcript pulls body pieces and feeds them to
 * StepFunSseReader, which decodes the bytes, holds text until a blank line ends an event, and
 * passes each event to parse_stepfun_sse_event. That step adds a delta to the reader's transcript,
 * ends with a text, or ends with a failure. finish() belongs after the last feed(), because it
 * flushes what the decoder and the buffer still hold.
 */
#include "asr/cloud/stepfun/stepfun_sse.h"

#include <fmt/format.h>

#include "asr/cloud/log_target.h"
#include "asr/cloud/stepfun/stepfun_messages.h"
#include "core/base64.h"
#include "core/runtime/runtime.h"
#include "core/text.h"
#include "log/log.h"
#include "net/transport_errors.h"

namespace orvane::asr::cloud {

namespace {

constexpr std::string_view kSsePath = "/audio/asr/sse";


std::string sse_base_without_trailing_slashes(std::string_view base_url) {
  std::string_view base = core::trim_white_space(base_url);
  while (base.ends_with('/')) base.remove_suffix(1);
  return std::string(base);
}

// CRLF read as LF before an event is cut; a "data:" line with no value still counts.
constexpr net::SseRules kStepFunSseRules{.block_end = net::SseRules::BlockEnd::blank_line_after_crlf_fold,
                                         .empty_data_counts = true};

bool is_blank(std::string_view text) { return core::trim_white_space(text).empty(); }

}  // namespace

std::string stepfun_sse_url(std::string_view base_url) {
  // " host/v1// " becomes "host/v1/audio/asr/sse"; a base that already ends in the path is kept,
  // so a full URL may be configured too.
  std::string url = sse_base_without_trailing_slashes(base_url);
  if (!url.ends_with(kSsePath)) url += kSsePath;
  return url;
}

nlohmann::json build_stepfun_request(std::string_view pcm, std::string_view language, std::string_view model,
                                     const std::vector<std::string>& hotwords) {
  // A brace list becomes a JSON object only while every element is a pair that starts with a
  // string; one element of another shape turns the whole list into an array. An empty hotword list
  // is sent as [].
  return {{"audio",
           {{"data", core::base64_encode(pcm)},
            {"input",
             {{"format", {{"bits", 16}, {"channel", 1}, {"codec", "pcm_s16le"}, {"rate", 16000}, {"type", "pcm"}}},
              {"transcription",
               {{"enable_itn", true},
                {"hotwords", nlohmann::json(hotwords)},
                {"language", language},
                {"model", model}}}}}}}};
}

std::optional<std::pair<std::string, std::string>> split_sse_lines(std::string_view buffer) {
  net::SseBlockBuffer blocks(kStepFunSseRules);
  blocks.append(buffer);
  auto event = blocks.next_block();
  if (!event) return std::nullopt;
  return std::pair{std::string(*event), blocks.rest()};
}

StepFunEventStep parse_stepfun_sse_event(std::string_view event, std::string& transcript) {
  const std::optional<net::SseEvent> parsed = net::parse_sse_block(event, kStepFunSseRules);
  if (!parsed) return StepFunContinue{};
  const std::string& joined = parsed->data;
  // The end marker is not JSON, so it must be compared before the payload is read. The result is
  // then the deltas gathered so far.
  if (core::trim_white_space(joined) == "[DONE]") return StepFunDone{transcript};

  auto payload = read_stepfun_payload(joined);
  if (!payload) return StepFunFailure{core::trimmed(std::string(kStepFunParseFailed) + payload.error())};
  if (payload->type == "transcript.text.delta") {
    if (payload->delta) transcript += *payload->delta;
    return StepFunContinue{};
  }
  // A missing text becomes an empty one, which result_of replaces with the gathered deltas.
  if (payload->type == "transcript.text.done") return StepFunDone{payload->text.value_or("")};
  if (payload->type == "error") {
    return StepFunFailure{core::trimmed("阶跃星辰 ASR 识别失败: " + payload->message.value_or("服务返回错误"))};
  }
  // An event of an unlisted type is passed over rather than failing the transcription.
  return StepFunContinue{};
}

StepFunSseReader::StepFunSseReader(const core::Clock& clock)
    : clock_(clock), started_(clock.now_monotonic()), buffer_(kStepFunSseRules) {}

long long StepFunSseReader::elapsed_ms() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now_monotonic() - started_).count();
}

std::string StepFunSseReader::result_of(StepFunDone done) const {
  // The service's closing text wins over the deltas: after "ab" and "c", a done event with "abc."
  // gives "abc.", and one with blank text gives "abc".
  return is_blank(done.text) ? transcript_ : std::move(done.text);
}

std::optional<Result<std::string>> StepFunSseReader::feed(std::string_view bytes) {
  // A body piece may end inside a multi-byte character, so one decoder is kept across calls.
  buffer_.append(decoder_.decode(bytes));
  // One piece can complete several events or none. Events behind a done or failed one stay unread.
  while (auto event = buffer_.next_block()) {
    StepFunEventStep step = parse_stepfun_sse_event(*event, transcript_);
    if (auto* failure = std::get_if<StepFunFailure>(&step)) return fail(std::move(failure->message));
    if (auto* done = std::get_if<StepFunDone>(&step)) {
      std::string result = result_of(std::move(*done));
      log::info(kLogTarget, "[StepFunASR] done elapsed_ms={} text_chars={}", elapsed_ms(), core::count_chars(result));
      return result;
    }
    if (!first_delta_logged_ && !transcript_.empty()) {
      first_delta_logged_ = true;
      log::info(kLogTarget, "[StepFunASR] first_delta elapsed_ms={}", elapsed_ms());
    }
  }
  return std::nullopt;
}

Result<std::string> StepFunSseReader::finish() {
  buffer_.append(decoder_.finish());
  // A last event without its closing blank line still counts, so a done event cut off there can
  // complete the transcript.
  if (const std::string tail = buffer_.rest(); !is_blank(tail)) {
    StepFunEventStep step = parse_stepfun_sse_event(tail, transcript_);
    if (auto* failure = std::get_if<StepFunFailure>(&step)) return fail(std::move(failure->message));
    if (auto* done = std::get_if<StepFunDone>(&step)) return result_of(std::move(*done));
  }
  // Without a done event or end marker the deltas are not returned as a result, since the text may
  // be incomplete.
  return fail(std::string(kStepFunInterrupted));
}

boost::asio::awaitable<Result<std::string>> read_stepfun_sse_transcript(net::HttpBodyStream& body) {
  StepFunSseReader reader(core::runtime::Runtime::require_current("read_stepfun_sse_transcript").clock());
  for (;;) {
    auto chunk = co_await body.next_chunk();
    if (!chunk) co_return fail(net::redact_error_urls(chunk.error().message()));
    // The outer check above is for a read error; an empty inner value means the body has ended.
    if (!*chunk) co_return reader.finish();
    if (auto outcome = reader.feed(**chunk)) co_return std::move(*outcome);
  }
}

}  // namespace orvane::asr::cloud
