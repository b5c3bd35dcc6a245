/*
 * Turns the text of a failed model call into a fixed code, a message for the user and, where one
 * can be found, a short detail. Matching works on a lowercase copy against an ordered table, and
 * the first row that fits decides. The detail is then sought in the provider's body or, failing
 * that, in the failure text itself, and is cleaned, redacted and cut before it is returned.
 */
#include "net/model_failure.h"

#include <nlohmann/json.hpp>

#include <array>
#include <initializer_list>
#include <string>

#include "core/text.h"
#include "net/error_redaction.h"
#include "net/transport_errors.h"

namespace orvane::net {

namespace model_failure {

// Found anywhere in the lowered text, it limits the search to the terminal rows; such a text is
// never classed as RATE_LIMIT, even if it mentions a 429.
constexpr std::string_view kTerminalMarker = "llm_terminal_status";
// One limit with two effects: a whole failure text longer than this gives no detail, while a
// candidate that gets as far as cleaning is cut to it.
constexpr std::size_t kDetailChars = 240;

// One row of the classification: its markers (any of them, or all of
// `all_of`), then its statuses; a terminal-status text only meets the
// terminal rows and every other text only the rest. A row without markers
// and statuses matches whatever reaches it.
struct Rule {
  bool terminal;
  std::string_view code;
  std::string_view message;
  // Markers are compared with lowered text, so they must be written in lowercase to match.
  std::initializer_list<std::string_view> any_of;
  std::initializer_list<std::uint16_t> statuses = {};
  std::initializer_list<std::string_view> all_of = {};
  bool (*test)(std::string_view failure) = nullptr;  // a row decided elsewhere
};

// Order decides. A text with both "insufficient_quota" and "api error 429" becomes QUOTA because
// that row stands before RATE_LIMIT. The row without conditions must come last in its group, as
// INCOMPLETE does for the terminal rows; a row of the same group placed after it would never be
// reached.
const std::array<Rule, 16>& rules() {
  static const std::array<Rule, 16> table = {{
      {true, "SAFETY", "回答被安全策略中止，未作为完整结果处理", {"content_filter", "safety", "recitation"}},
      {true, "OUTPUT_LIMIT", "回答达到输出限制，内容未完整生成，请缩短问题后重试",
       {"incomplete", "finish_reason=length", "max_output_tokens", "max_tokens"}},
      {true, "INCOMPLETE", "AI 未返回可确认的完整结果，请重试", {}},
      {false, "CONTEXT", "当前对话过长，压缩后仍超出模型上限；请新建对话或缩短输入",
       {"context_budget_exceeded", "context_length_exceeded", "context window"}},
      {false, "AUTH", "登录状态已失效，请重新登录后重试", {"auth_expired", "session has expired"}},
      {false, "QUOTA", "当前账号额度或积分不足，请补充额度或切换模型后重试",
       {"insufficient_quota", "insufficient balance", "insufficient credit", "余额不足"}, {402}},
      {false, "RATE_LIMIT", "请求过于频繁，模型服务暂时限流，请稍后重试",
       {"retry-after", "rate_limit", "rate limit", "too many requests"}, {429}},
      {false, "AUTH", "API Key 无效或已失效，请检查当前模型服务商配置",
       {"invalid api key", "api key is invalid", "incorrect api key", "authentication_error", "missing api key",
        "unauthorized"},
       {401}},
      {false, "ACCESS", "当前账号无权使用该模型，请检查模型权限、服务开通或账号状态",
       {"permission_denied", "forbidden", "access denied"}, {403}},
      {false, "MODEL", "当前模型不存在或不可用，请检查模型配置",
       {"model_not_found", "model not found", "unknown model", "does not exist"}, {404}},
      {false, "INPUT", "当前模型不支持本次输入，请移除图片或切换兼容模型后重试",
       {"does not support image", "does not support vision", "unsupported image", "unsupported media"}, {},
       {"image_url", "expected", "text"}},
      {false, "TIMEOUT", "模型服务响应超时，请检查网络后重试", {"timeout", "timed out"}, {408, 504}},
      {false, "NETWORK", kConnectionFailureMessage, {}, {}, {}, &is_connection_failure},
      {false, "SERVICE", "模型服务暂时不可用，请稍后重试", {"service unavailable", "server error", "overloaded"},
       {500, 502, 503}},
      {false, "REQUEST", "模型服务拒绝了本次请求，请根据错误详情检查模型与输入配置", {"bad request"}, {400}},
      {false, kUnclassifiedFailureCode, "模型服务调用失败；若问题持续出现，请复制错误信息并查看日志", {}},
  }};
  return table;
}

bool contains(std::string_view text, std::string_view marker) { return text.find(marker) != std::string_view::npos; }

// A test function decides its row alone. Otherwise the marker and status lists are alternatives:
// the INPUT row matches on "unsupported image" alone, or on "image_url", "expected" and "text"
// together.
bool matches(const Rule& rule, std::string_view lowered) {
  if (rule.test != nullptr) return rule.test(lowered);
  if (rule.any_of.size() == 0 && rule.statuses.size() == 0 && rule.all_of.size() == 0) return true;
  // The size check is needed because an empty list would leave `all` true and make the row match
  // every text.
  if (rule.all_of.size() > 0) {
    bool all = true;
    for (const auto marker : rule.all_of) all = all && contains(lowered, marker);
    if (all) return true;
  }
  for (const auto marker : rule.any_of) {
    if (contains(lowered, marker)) return true;
  }
  for (const auto status : rule.statuses) {
    if (mentions_http_status(lowered, status)) return true;
  }
  return false;
}

// The provider's body after "api error <status>:" or "api returned error:".
std::optional<std::string_view> provider_body(std::string_view failure, std::string_view lowered) {
  // Positions found in the lowered copy are used on the original, so lowering must not move any
  // byte. The 10 is the length of "api error ": from "API error 429: slow down" the result is "
  // slow down", trimmed later.
  if (const std::size_t at = lowered.find("api error "); at != std::string_view::npos) {
    const std::string_view after = failure.substr(at + 10);
    const std::size_t colon = after.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return after.substr(colon + 1);
  }
  constexpr std::string_view kReturned = "api returned error:";
  if (const std::size_t at = lowered.find(kReturned); at != std::string_view::npos) {
    return failure.substr(at + kReturned.size());
  }
  return std::nullopt;
}

std::optional<std::string> candidate_from_body(std::string_view body) {
  const std::string_view trimmed = core::trim_white_space(body);
  // With exceptions off, a body that is not JSON comes back as a discarded value. Its plain text
  // then serves as the candidate, unless it starts with '<' as an HTML page does.
  const auto parsed = nlohmann::json::parse(trimmed, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    if (!trimmed.empty() && trimmed.front() != '<') return std::string(trimmed);
    return std::nullopt;
  }
  // Earlier paths win, and messages stand before codes and types. A blank string or an object at
  // one path does not end the search; the next path is tried.
  for (const char* pointer : {"/error/message", "/message", "/error/detail", "/detail", "/error/code", "/code",
                              "/error/type", "/type"}) {
    const nlohmann::json::json_pointer path(pointer);
    if (!parsed.contains(path)) continue;
    const nlohmann::json& found = parsed.at(path);
    if (found.is_string()) {
      const std::string_view text = core::trim_white_space(found.get_ref<const std::string&>());
      if (!text.empty()) return std::string(text);
    } else if (found.is_number()) {
      // A numeric code is turned into its text, so 1301 becomes "1301".
      return found.dump();
    }
  }
  return std::nullopt;
}

// The expired-login prefix is cut off and the rest kept, even if that is empty; cleaned_detail
// drops it then. Other texts need one of the markers, and the first one found settles the result.
std::optional<std::string> fallback_candidate(std::string_view failure, std::string_view lowered) {
  constexpr std::string_view kExpired = "auth_expired:";
  if (lowered.starts_with(kExpired)) return std::string(core::trim_white_space(failure.substr(kExpired.size())));
  static constexpr std::string_view kMarkers[] = {"api key",       "unauthorized",     "forbidden",
                                                  "quota",         "rate limit",       "model not found",
                                                  "unknown model", "image_url",        "unsupported image"};
  for (const auto marker : kMarkers) {
    if (contains(lowered, marker)) {
      if (core::count_chars(failure) <= kDetailChars) return std::string(failure);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::string> cleaned_detail(std::string_view candidate) {
  // The pieces between runs of white space, joined by single spaces.
  std::string joined;
  bool gap = false;
  for (const char32_t c : core::decode_chars(candidate)) {
    if (core::is_white_space(c)) {
      // Set only once something has been written, so leading white space adds nothing, and a gap
      // at the end is never written out. " a \n b " becomes "a b".
      gap = !joined.empty();
      continue;
    }
    if (gap) joined.push_back(' ');
    gap = false;
    core::append_utf8(joined, c);
  }
  // Markup and inline image data are refused as a whole rather than shortened.
  if (joined.empty() || joined.front() == '<') return std::nullopt;
  if (contains(core::ascii_lower(joined), "data:image")) return std::nullopt;
  // Redaction must run before the cut: a secret sliced at the limit may no longer be recognisable
  // as one.
  std::string cut = core::truncate_chars(redact_provider_error(joined), kDetailChars);
  if (cut.empty()) return std::nullopt;
  return cut;
}

// The failure classified as `rule`, with the detail found in its text: the
// provider's own words, unless they only repeat the rule's message.
ModelFailure classified_as(const Rule& rule, std::string_view failure) {
  const std::string lowered = core::ascii_lower(failure);
  std::optional<std::string> candidate;
  if (auto body = provider_body(failure, lowered)) candidate = candidate_from_body(*body);
  // Also tried when a body was found but held nothing usable, such as an HTML page.
  if (!candidate) candidate = fallback_candidate(failure, lowered);
  std::optional<std::string> detail = candidate ? cleaned_detail(*candidate) : std::nullopt;
  if (detail && *detail == rule.message) detail.reset();
  return ModelFailure{std::string(rule.message), std::move(detail), rule.code};
}

}  // namespace model_failure

// The number counts only straight after one of these leads, so "429 tokens" is not a status. The
// text must already be lowercase: "HTTP status 429" would not be found.
bool mentions_http_status(std::string_view lowered, std::uint16_t status) {
  const std::string number = std::to_string(status);
  for (const std::string_view lead : {"api error ", "http error ", "http status ", "status code "}) {
    if (model_failure::contains(lowered, std::string(lead) + number)) return true;
  }
  return false;
}

ModelFailure classify_model_failure(std::string_view failure) {
  using namespace model_failure;
  const std::string lowered = core::ascii_lower(failure);
  const bool terminal = contains(lowered, kTerminalMarker);
  for (const auto& rule : rules()) {
    // The terminal test comes first, so a row of the other group is skipped even if its markers
    // are present.
    if (rule.terminal != terminal || !matches(rule, lowered)) continue;
    return classified_as(rule, failure);
  }
  // With the present table the loop returns first, since each group ends in a row that matches
  // everything. This line still depends on the last row staying the general one.
  return classified_as(rules().back(), failure);
}

}  // namespace orvane::net
