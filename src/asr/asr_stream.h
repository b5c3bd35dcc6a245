#pragma once
// AsrStream: one open recognition session, local or cloud. The dictation
// pipeline, the streaming session driver, retries, the warm-up and the
// performance test reach every recogniser only through this interface.
//
// A stream has exactly one owner, who may move it between tasks but never
// shares it. Audio is 16-bit mono at the rate the implementation expects.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/result.h"

namespace orvane::asr {

// A partial result; the caller asks for the next outcome after it.
struct AsrInterim {
  std::string text;
  std::size_t final_chars = 0;  // leading characters of `text` that will not change
};
// The final text of the session (possibly empty).
struct AsrFinal {
  std::string text;
};
// The service reported a failure, or the connection ended before the task
// finished; the message is for the user.
struct AsrServiceFailure {
  std::string message;
};
// Anything else that went wrong; a technical message.
struct AsrError {
  std::string message;
};

using AsrOutcome = std::variant<AsrInterim, AsrFinal, AsrServiceFailure, AsrError>;

struct AsrCorrection {
  std::string original;
  std::string corrected;
};

class AsrStream {
 public:
  virtual ~AsrStream() = default;

  virtual boost::asio::awaitable<Result<void>> send_audio(std::span<const std::int16_t> samples) = 0;
  // No more audio follows.
  virtual boost::asio::awaitable<Result<void>> finish_audio() = 0;
  // Keeps the connection alive; streams that need nothing succeed at once.
  virtual boost::asio::awaitable<Result<void>> send_keepalive(std::chrono::milliseconds timeout);
  // One outcome. The caller may abandon the wait (abort its task) and call
  // again later without losing audio or results; after an interim it calls again.
  virtual boost::asio::awaitable<AsrOutcome> receive_final_text() = 0;
  // Each moves its value out: a second call gives nothing until a new one is stored.
  virtual std::optional<std::uint64_t> take_model_ms();
  virtual std::optional<AsrCorrection> take_correction();
  // Valid while the stream lives.
  virtual std::optional<std::string_view> session_id() const;
  // Ends the session and releases what it holds; callers may ignore the result.
  virtual boost::asio::awaitable<Result<void>> close() = 0;
};

}  // namespace orvane::asr
