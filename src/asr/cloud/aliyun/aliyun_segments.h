#pragma once
// Rules the sessions apply around the Aliyun realtime clients: which models
// stream while the user records, how a finished recording is cut into
// sessions, how fast a replayed chunk may go out, and the filter for
// transcripts of near-silent audio. Pure apart from one log line; any thread.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::asr::cloud {

// Samples of one replayed segment: 55 s at 16 kHz.
inline constexpr std::uint64_t kAliyunSegmentSamples = 880'000;

// False for the Fun-ASR Flash models ("fun-asr-flash-..." after trimming),
// which only take finished recordings.
bool aliyun_model_supports_streaming(std::string_view model);

// Consecutive [start, end) ranges covering [0, total): the whole recording
// when `whole`, else ranges of at most 880,000 samples. Never empty: a
// total of 0 gives (0, 0).
std::vector<std::pair<std::uint64_t, std::uint64_t>> plan_aliyun_realtime_segments(std::uint64_t total, bool whole);

// How long the replay waits after sending `samples` at `speed` times real
// time: the audio's time at that speed or, when longer, the time its Base64
// event (4 x ceil(2n/3) + 192 bytes) takes at `bytes_per_second`; at least
// 1 ms, zero for no samples. A speed that is not a positive number counts as
// 1; a byte budget that is not, as no limit.
std::chrono::nanoseconds aliyun_segment_send_pace(std::uint64_t samples, double speed, double bytes_per_second);

// Aliyun transcribes silence as filler words: for "aliyun_qwen" and a
// near-silent recording a non-blank transcript becomes empty (logged with
// its character count, never its text).
std::string drop_near_silent_aliyun_result(std::string_view provider, std::string text, bool near_silent);

}  // namespace orvane::asr::cloud
