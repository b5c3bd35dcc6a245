#pragma once
// Replays a finished recording into an open realtime session at real-time
// pace: one 200 ms chunk every 200 ms, each converted to 16 kHz on its own,
// the pause after each chunk spent reading the session (so an early end or
// an error stops the feed at once), then a 10 ms read after the last. Then
// waits for the final text within 30 s. Run on the caller's task, which owns
// the stream.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "asr/asr_stream.h"
#include "core/result.h"

namespace orvane::asr::cloud {

// Reads the session for a budget: none when the budget ran out quietly,
// else the message that ends the feed.
using PacedReader = std::function<boost::asio::awaitable<std::optional<std::string>>(std::chrono::nanoseconds budget)>;

// The number of 16 kHz samples sent, or the message that ended the feed
// ("发送音频失败: {}" for a failed send). An empty recording sends nothing
// and reads nothing. finish_audio is the caller's.
boost::asio::awaitable<Result<std::uint64_t>> send_audio_realtime_pace(AsrStream& stream,
                                                                        std::span<const std::int16_t> samples,
                                                                        std::uint32_t sample_rate,
                                                                        const PacedReader& read_between);

// The next outcome that is not an interim text, within `budget` counted in
// whole seconds from the call; none when the budget ran out first. Each
// interim passed over goes to `on_interim`, when given.
using InterimSeen = void (*)(const AsrInterim& interim);
boost::asio::awaitable<std::optional<AsrOutcome>> await_settled_outcome(AsrStream& stream, std::chrono::seconds budget,
                                                                        InterimSeen on_interim = nullptr);

// A service's words for the final wait ("{}" takes the detail).
struct FinalWaitTexts {
  std::string_view timed_out;      // "Soniox ASR timed out"
  std::string_view service_error;  // "Soniox ASR error: {}"
  std::string_view failed;         // "Soniox ASR failed: {}", or "{}" for the failure as it is
};

// Interim texts are passed over; the final text, a service failure, another
// failure, or the 30 s budget (counted in whole seconds) ends the wait. The
// stream is closed in every case.
boost::asio::awaitable<Result<std::string>> wait_for_final_text(AsrStream& stream, const FinalWaitTexts& texts);

}  // namespace orvane::asr::cloud
