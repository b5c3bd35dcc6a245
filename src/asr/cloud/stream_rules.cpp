/*
 * Decides from plain values whether a failed connect is worth another attempt, which language code
 * to pass on and whether a model name belongs to the realtime family. The text checks work on
 * trimmed or lower-cased copies and leave their input alone; concat_pcm_chunks differs in that it
 * empties the channel it is given.
 */
#include "asr/cloud/stream_rules.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/text.h"
#include "net/transport_errors.h"

namespace orvane::asr::cloud {

namespace {

// Both word lists are matched as substrings of lower-cased text, so an entry with a capital letter
// would never match.
constexpr std::array<std::string_view, 26> kRefusalWords = {
    "auth_expired", "not_logged_in", "invalid_code", "api key", "access token", "invalid token", "token invalid",
    "unauthorized", "forbidden",     "bad request",  "not found", "invalid url", "unsupported", "400",
    "401",          "403",           "404",          "未配置",  "未登录",      "认证",        "鉴权",
    "权限",         "缺少",          "不支持",       "格式无效", "不能为空"};

constexpr std::array<std::string_view, 22> kTransportWords = {
    "timeout", "timed out", "connection", "connect", "network", "transport", "dns", "tcp",
    "tls", "proxy", "tunnel", "os error", "unexpected eof", "broken pipe", "temporarily unavailable",
    "超时", "连接", "网络", "代理", "隧道", "握手失败", "读取失败"};

bool contains_any(std::string_view text, std::span<const std::string_view> words) {
  return std::ranges::any_of(words, [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

bool is_ascii_letter_word(std::string_view text) {
  return (text.size() == 2 || text.size() == 3) &&
         std::ranges::all_of(text, [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

bool is_retryable_ws_connect_error(const net::WsConnectError& error) {
  if (error.refusal) {
    const std::uint16_t status = error.refusal->status;
    return status == 408 || status == 429 || (status >= 500 && status <= 599);
  }
  const std::string text = core::unicode_lower(net::redact_error_urls(error.message));
  // Refusals are checked first because a message can hold words of both lists: "connect failed:
  // unauthorized" has "connect" but must not be retried.
  if (contains_any(text, kRefusalWords)) return false;
  return contains_any(text, kTransportWords);
}

std::optional<std::string> primary_language_subtag(const std::optional<std::string>& hint) {
  if (!hint) return std::nullopt;
  std::string text(core::trim_white_space(*hint));
  if (text.empty()) return std::nullopt;
  std::ranges::replace(text, '_', '-');
  text = core::ascii_lower(text);
  if (text == "auto") return std::nullopt;
  // Without a "-" the whole text is the candidate. "Zh_Hans_CN" has become "zh-hans-cn" and gives
  // "zh"; "yue" passes, while "english" is rejected for its length.
  std::string candidate = text.substr(0, text.find('-'));
  if (!is_ascii_letter_word(candidate)) return std::nullopt;
  return candidate;
}

bool is_fun_asr_realtime_model(std::string_view model) {
  const std::string_view trimmed = core::trim_white_space(model);
  return trimmed == "fun-asr-realtime" || trimmed.starts_with("fun-asr-realtime-");
}

std::vector<std::int16_t> concat_pcm_chunks(const core::runtime::Receiver<std::vector<std::int16_t>>& chunks) {
  // Stops at the first empty read, so a chunk queued later is left for the next call.
  std::vector<std::int16_t> joined;
  while (auto chunk = chunks.try_recv()) joined.insert(joined.end(), chunk->begin(), chunk->end());
  return joined;
}

}  // namespace orvane::asr::cloud
