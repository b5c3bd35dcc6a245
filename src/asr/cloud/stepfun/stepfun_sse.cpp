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

std::string normalised_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

bool is_blank(std::string_view text) { return core::trim_white_space(text).empty(); }

}  // namespace

std::string stepfun_sse_url(std::string_view base_url) {
  std::string url = sse_base_without_trailing_slashes(base_url);
  if (!url.ends_with(kSsePath)) url += kSsePath;
  return url;
}

nlohmann::json build_stepfun_request(std::string_view pcm, std::string_view language, std::string_view model,
                                     const std::vector<std::string>& hotwords) {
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
  std::string normalised = normalised_line_ends(buffer);
  const std::size_t end = normalised.find("\n\n");
  if (end == std::string::npos) return std::nullopt;
  std::string rest = normalised.substr(end + 2);
  normalised.resize(end);
  return std::pair{std::move(normalised), std::move(rest)};
}

StepFunEventStep parse_stepfun_sse_event(std::string_view event, std::string& transcript) {
  std::string joined;
  bool any_data = false;
  std::size_t start = 0;
  while (start <= event.size()) {
    std::size_t end = event.find('\n', start);
    if (end == std::string_view::npos) end = event.size();
    std::string_view line = event.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() >= 5 && line.starts_with("data:")) {
      const std::string_view value = core::trim_white_space_start(line.substr(5));
      if (any_data) joined += '\n';
      joined += value;
      any_data = true;
    }
    start = end + 1;
  }
  if (!any_data) return StepFunContinue{};
  if (core::trim_white_space(joined) == "[DONE]") return StepFunDone{transcript};

  auto payload = read_stepfun_payload(joined);
  if (!payload) return StepFunFailure{core::trimmed(std::string(kStepFunParseFailed) + payload.error())};
  if (payload->type == "transcript.text.delta") {
    if (payload->delta) transcript += *payload->delta;
    return StepFunContinue{};
  }
  if (payload->type == "transcript.text.done") return StepFunDone{payload->text.value_or("")};
  if (payload->type == "error") {
    return StepFunFailure{core::trimmed("阶跃星辰 ASR 识别失败: " + payload->message.value_or("服务返回错误"))};
  }
  return StepFunContinue{};
}

StepFunSseReader::StepFunSseReader(const core::Clock& clock) : clock_(clock), started_(clock.now_monotonic()) {}

long long StepFunSseReader::elapsed_ms() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now_monotonic() - started_).count();
}

std::string StepFunSseReader::result_of(StepFunDone done) const {
  return is_blank(done.text) ? transcript_ : std::move(done.text);
}

std::optional<Result<std::string>> StepFunSseReader::feed(std::string_view bytes) {
  buffer_ += decoder_.decode(bytes);
  while (auto split = split_sse_lines(buffer_)) {
    buffer_ = std::move(split->second);
    StepFunEventStep step = parse_stepfun_sse_event(split->first, transcript_);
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
  buffer_ += decoder_.finish();
  if (!is_blank(buffer_)) {
    StepFunEventStep step = parse_stepfun_sse_event(buffer_, transcript_);
    if (auto* failure = std::get_if<StepFunFailure>(&step)) return fail(std::move(failure->message));
    if (auto* done = std::get_if<StepFunDone>(&step)) return result_of(std::move(*done));
  }
  return fail(std::string(kStepFunInterrupted));
}

boost::asio::awaitable<Result<std::string>> read_stepfun_sse_transcript(net::HttpBodyStream& body) {
  StepFunSseReader reader(core::runtime::Runtime::require_current("read_stepfun_sse_transcript").clock());
  for (;;) {
    auto chunk = co_await body.next_chunk();
    if (!chunk) co_return fail(net::redact_error_urls(chunk.error().message()));
    if (!*chunk) co_return reader.finish();
    if (auto outcome = reader.feed(**chunk)) co_return std::move(*outcome);
  }
}

}  // namespace orvane::asr::cloud
