#pragma once
// Where the Aliyun DashScope speech clients connect, and the models they ask
// for. Pure; any thread.
#include <optional>
#include <string>
#include <string_view>

namespace orvane::asr::cloud {

// The public DashScope addresses: the WebSocket host of both streaming
// APIs, and the REST host of the hotword vocabulary and Fun-ASR Flash.
inline constexpr std::string_view kQwenRealtimeDefaultUrl = "wss://dashscope.aliyuncs.com/api-ws/v1/realtime";
inline constexpr std::string_view kFunAsrDefaultUrl = "wss://dashscope.aliyuncs.com/api-ws/v1/inference/";
inline constexpr std::string_view kDashScopeRestBase = "https://dashscope.aliyuncs.com";

// The WebSocket address of a streaming session with `model`: the Fun-ASR
// realtime models get fun_asr_ws_endpoint, every other model the trimmed
// endpoint, or the Qwen realtime default when it is blank.
std::string aliyun_ws_endpoint(const std::optional<std::string>& endpoint, std::string_view model);

// The trimmed endpoint; blank, or the Qwen realtime default (trailing
// slashes aside), gives the Fun-ASR default.
std::string fun_asr_ws_endpoint(std::string_view endpoint);

// The realtime model the Qwen client asks for: blank or exactly
// "qwen3-asr-flash" (after trimming) gives "qwen3-asr-flash-realtime".
std::string qwen_realtime_model(std::string_view model);

// The trimmed model, or "fun-asr-realtime" when it is blank.
std::string fun_asr_model_or_default(std::string_view model);

// The authority ("host[:port]") of a ws(s) or http(s) address: the Host
// header of a handshake to it.
std::string url_authority(std::string_view url);

}  // namespace orvane::asr::cloud
