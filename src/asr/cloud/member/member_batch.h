#pragma once
// A finished recording recognised by the member speech service: one session,
// the audio in 61,440-byte binary frames as fast as the socket takes them
// (after a "buffering_ready" handshake the first frame primes the service and
// the rest waits for "ready"), the end signal, then the results until the
// final one, within 60 s.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "asr/asr_stream.h"
#include "asr/cloud/member/member_connect.h"
#include "core/result.h"

namespace orvane::asr::cloud {

inline constexpr std::size_t kMemberBatchFrameBytes = 61'440;  // 1.92 s

struct MemberBatchResult {
  std::uint64_t wait_ms = 0;  // from the end signal to the final result
  std::optional<std::uint64_t> model_ms{};
  std::string text{};
  std::optional<AsrCorrection> correction{};
  std::optional<std::string> session_id{};
};

// Waits up to 20 s for "ready"; a further "buffering_ready" is skipped.
boost::asio::awaitable<Result<void>> wait_member_ready(RealtimeSocket& socket);

// `pcm` is 16 kHz mono 16-bit little-endian.
boost::asio::awaitable<Result<MemberBatchResult>> transcribe_batch_member(MemberConnect connect, std::string pcm);

}  // namespace orvane::asr::cloud
