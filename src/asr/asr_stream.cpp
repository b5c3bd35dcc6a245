/*
 * Supplies the answers of a stream without the optional features: keepalive succeeds without using
 * its timeout, and the other calls report no value.
 */
#include "asr/asr_stream.h"

namespace orvane::asr {

boost::asio::awaitable<Result<void>> AsrStream::send_keepalive(std::chrono::milliseconds) { co_return Result<void>{}; }

std::optional<std::uint64_t> AsrStream::take_model_ms() { return std::nullopt; }

std::optional<AsrCorrection> AsrStream::take_correction() { return std::nullopt; }

std::optional<std::string_view> AsrStream::session_id() const { return std::nullopt; }

}  // namespace orvane::asr
