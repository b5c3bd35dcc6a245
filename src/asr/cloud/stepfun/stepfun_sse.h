#pragma once
// StepFun's transcription protocol: the request URL and body, and the reader
// of the server-sent event stream that answers it (transcript deltas, then a
// done event). Pure apart from the reader's wait for the next body piece.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/clock.h"
#include "core/result.h"
#include "core/utf8_stream.h"
#include "net/http_client.h"
#include "net/sse/sse_framing.h"

namespace orvane::asr::cloud {

inline constexpr std::string_view kStepFunInterrupted = "阶跃星辰 ASR 连接在转写完成前中断，请重试";

// The base trimmed, trailing "/" removed, "/audio/asr/sse" appended unless already there.
std::string stepfun_sse_url(std::string_view base_url);

// Keys sorted in every object; `pcm` is 16 kHz mono 16-bit little-endian.
nlohmann::json build_stepfun_request(std::string_view pcm, std::string_view language, std::string_view model,
                                     const std::vector<std::string>& hotwords);

// The first complete event of `buffer` (CRLF read as LF) and the rest of the
// buffer; none while no blank line ends an event.
std::optional<std::pair<std::string, std::string>> split_sse_lines(std::string_view buffer);

struct StepFunContinue {};
struct StepFunDone {
  std::string text;  // may be empty: the caller then uses the transcript
};
struct StepFunFailure {
  std::string message;
};
using StepFunEventStep = std::variant<StepFunContinue, StepFunDone, StepFunFailure>;

// Reads the data lines of one event; a delta extends `transcript`.
StepFunEventStep parse_stepfun_sse_event(std::string_view event, std::string& transcript);

// The reader's state over one response body.
class StepFunSseReader {
 public:
  explicit StepFunSseReader(const core::Clock& clock);
  // None: read on. Otherwise the transcript or the failure.
  std::optional<Result<std::string>> feed(std::string_view bytes);
  // The body has ended.
  Result<std::string> finish();

 private:
  std::string result_of(StepFunDone done) const;
  long long elapsed_ms() const;

  const core::Clock& clock_;
  std::chrono::steady_clock::time_point started_;
  core::Utf8StreamDecoder decoder_;
  net::SseBlockBuffer buffer_;  // decoded text not yet split into events
  std::string transcript_;
  bool first_delta_logged_ = false;
};

// The transcript of a response whose status the caller accepted.
boost::asio::awaitable<Result<std::string>> read_stepfun_sse_transcript(net::HttpBodyStream& body);

}  // namespace orvane::asr::cloud
