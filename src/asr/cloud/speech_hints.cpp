/*
 * Classifies failures by searching their text for fixed fragments, and takes the readable message
 * out of a JSON error body. One substring search serves both the hint table and the traffic-limit
 * test; it does not fold case, so a caller that wants that lower-cases the text first.
 */
#include "asr/cloud/speech_hints.h"

#include <algorithm>
#include <initializer_list>

#include "core/text.h"
#include "json/read_write.h"

namespace orvane::asr::cloud {

namespace {

bool hint_contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(words, [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

struct HintRule {
  std::initializer_list<std::string_view> words;
  std::string_view hint;
};

}  // namespace

std::string humanize_cloud_asr_error(std::string_view text) {
  // The order decides when several rules match: "DNS timeout" gets the time-out hint, because that
  // rule stands before the one for name resolution. Put a narrower rule above a broader one.
  static const HintRule kRules[] = {
      {{"Internal server error"}, "服务器内部错误，请稍后重试"},
      {{"timeout", "Timeout"}, "连接超时，请检查网络"},
      {{"Unauthorized", "401"}, "API Key 无效"},
      {{"403"}, "权限不足"},
      {{"connection refused", "Connection refused"}, "无法连接服务器"},
      {{"DNS", "resolve"}, "域名解析失败，请检查网络"},
      {{"10053", "10054", "connection aborted", "Connection reset"}, "连接中断，请检查网络后重试"},
      {{"UTF-8 encoding error"}, "认证失败，请检查 App ID 和 Access Token 是否正确"},
  };
  for (const HintRule& rule : kRules) {
    if (hint_contains_any(text, rule.words)) return std::string(rule.hint);
  }
  return std::string(text);
}

// An empty keyword matches any text, while an empty list of keywords matches none.
bool contains_any_keyword_ci(std::string_view text, std::span<const std::string_view> keywords) {
  const std::string lower = core::ascii_lower(text);
  return std::ranges::any_of(keywords, [&](std::string_view keyword) {
    return text.find(keyword) != std::string_view::npos || lower.find(core::ascii_lower(keyword)) != std::string::npos;
  });
}

bool is_aliyun_traffic_limit_error(std::string_view text) {
  // The fragments must be in lower case, as the text is lowered first: "2560KB/s" is found as
  // "2560kb/s".
  return hint_contains_any(core::ascii_lower(text), {"input traffic exceeds", "2560kb/s", "traffic exceeds the limit"});
}

std::optional<std::string> json_body_error_message(std::string_view body) {
  auto parsed = json::parse(body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json::Value* found = nullptr;
  // A top-level "message" wins by being there, whatever its kind: {"message": null, "error":
  // {"message": "x"}} gives none, not "x".
  if (auto message = parsed->find("message"); message != parsed->end()) {
    found = &*message;
  } else if (auto error = parsed->find("error"); error != parsed->end() && error->is_object()) {
    if (auto inner = error->find("message"); inner != error->end()) found = &*inner;
  }
  if (!found || !found->is_string() || found->get_ref<const std::string&>().empty()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace orvane::asr::cloud
