#pragma once
// A finished recording recognised by Aliyun DashScope: Fun-ASR Flash models
// in one synchronous request (recordings up to 5 minutes), every other model
// replayed through realtime sessions, one per segment, faster than real
// time; a segment that hits the service's input traffic limit is replayed
// from its start at the next slower speed (35, 25, 12, 6 x). A failed replay
// with server turn detection is repeated once in manual segments. Either
// road ends with the near-silence filter.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "asr/cloud/aliyun/fun_asr_vocabulary.h"
#include "asr/speech_requests.h"
#include "config/asr/services/aliyun_asr_config.h"
#include "core/result.h"
#include "net/ws/ws_connector.h"

namespace orvane::asr::cloud {

struct AliyunRecognition {
  std::optional<std::string> language{};  // for the Qwen realtime sessions
  std::string api_key{};
  std::string model{};                    // as configured
  std::vector<std::string> hotwords{};    // the user dictionary's terms
  std::optional<std::string> endpoint{};  // the WebSocket endpoint setting
  DashScopeRest rest{};
  net::WsConnectSettings network{};
  // Opens one realtime session with server turn detection on or off;
  // empty: the Aliyun client the model selects.
  std::function<boost::asio::awaitable<Result<std::unique_ptr<AsrStream>>>(bool vad)> open_session{};
};

// Replay speeds, in attempt order.
inline constexpr double kAliyunReplaySpeeds[] = {35.0, 25.0, 12.0, 6.0};

// The segments' final texts joined as received, or the first failure that
// is not retried ("云端转写超时", "云端转写失败: {}", "云端转写错误: {}" or the
// connect's own words).
boost::asio::awaitable<Result<std::string>> transcribe_aliyun_segments(
    const AliyunRecognition& recognition, std::span<const std::int16_t> samples_16k,
    std::vector<std::pair<std::uint64_t, std::uint64_t>> segments, bool vad);

// `samples` are mono at 48 kHz.
boost::asio::awaitable<Result<std::string>> transcribe_batch_aliyun(AliyunRecognition recognition,
                                                                    std::span<const std::int16_t> samples,
                                                                    bool vad_requested);

// The registry's batch transcriber for "aliyun_qwen".
boost::asio::awaitable<Result<CloudTranscript>> transcribe_batch_aliyun_request(
    config::AliyunAsrConfig section, BatchTranscription request);

}  // namespace orvane::asr::cloud
