/*
 * Fills in the WebSocket address and model name for Aliyun speech sessions. Settings are trimmed
 * and blank ones get a default; the model decides which service's default address applies.
 */
#include "asr/cloud/aliyun/aliyun_endpoints.h"

#include "asr/cloud/stream_rules.h"
#include "core/text.h"

namespace orvane::asr::cloud {

std::string aliyun_ws_endpoint(const std::optional<std::string>& endpoint, std::string_view model) {
  const std::string_view configured = endpoint ? core::trim_white_space(*endpoint) : std::string_view{};
  if (is_fun_asr_realtime_model(model)) return fun_asr_ws_endpoint(configured);
  return std::string(configured.empty() ? kQwenRealtimeDefaultUrl : configured);
}

std::string fun_asr_ws_endpoint(std::string_view endpoint) {
  const std::string_view trimmed = core::trim_white_space(endpoint);
  if (trimmed.empty()) return std::string(kFunAsrDefaultUrl);
  std::string_view bare = trimmed;
  while (bare.ends_with('/')) bare.remove_suffix(1);
  // A Qwen default left in the setting is swapped for the Fun-ASR one. Trailing slashes are
  // dropped for this comparison only; any other address keeps them.
  if (bare == kQwenRealtimeDefaultUrl) return std::string(kFunAsrDefaultUrl);
  return std::string(trimmed);
}

std::string qwen_realtime_model(std::string_view model) {
  const std::string_view trimmed = core::trim_white_space(model);
  // The non-realtime name is mapped to its realtime counterpart; other names pass through trimmed.
  if (trimmed.empty() || trimmed == "qwen3-asr-flash") return "qwen3-asr-flash-realtime";
  return std::string(trimmed);
}

std::string fun_asr_model_or_default(std::string_view model) {
  const std::string_view trimmed = core::trim_white_space(model);
  return trimmed.empty() ? "fun-asr-realtime" : std::string(trimmed);
}

std::string url_authority(std::string_view url) {
  const std::size_t scheme = url.find("://");
  const std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  // A port stays in the result. With no delimiter, find_first_of gives npos and substr takes the
  // whole rest.
  return std::string(rest.substr(0, rest.find_first_of("/?#")));
}

}  // namespace orvane::asr::cloud
