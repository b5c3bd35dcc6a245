#include "net/transport_errors.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <utility>

#include "core/text.h"

namespace orvane::net {

namespace {

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& words) {
  return std::ranges::any_of(words, [text](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

constexpr std::array<std::string_view, 9> kTransportWords = {
    "timeout", "connect", "dns", "tls handshake", "connection reset", "broken pipe", "unexpected eof", "proxy connect", "tunnel"};

// Phrases and codes by which providers report a refused content. Bare
// "policy" or "safety" are not enough: an organisation's access policy or a
// key's permissions are not content refusals.
constexpr std::array<std::string_view, 16> kContentSafetyPhrases = {
    "content_filter",  "content filter",   "content filtered", "content_policy", "content policy",
    "usage policy",    "usage_policy",     "policy_violation", "policy violation", "safety_violation",
    "safety system",   "safety filter",    "safety reasons",   "blocked due to safety", "inappropriate",
    "data_inspection_failed"};

constexpr std::array<std::string_view, 7> kConnectionFailureWords = {
    "connection refused", "connection reset", "failed to connect", "connect error", "dns error", "error sending request",
    "network error"};

// The messages of statuses whose body says nothing of its own.
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 4> kStatusMessages = {{
    {401, "认证失败，请检查 API Key"},
    {403, "模型服务拒绝访问，请检查 API Key、模型权限、服务开通或账号状态"},
    {404, "接口不存在，请检查配置"},
    {429, "请求频率过高，请稍后再试"},
}};
constexpr std::string_view kServerErrorMessage = "服务器内部错误，请稍后重试";

}  // namespace

std::string http_status_error_message(std::uint16_t status, std::string_view body) {
  const auto parsed = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_discarded() && parsed.is_object()) {
    const nlohmann::json* candidate = nullptr;
    if (auto found = parsed.find("message"); found != parsed.end()) {
      candidate = &*found;
    } else if (auto error = parsed.find("error"); error != parsed.end() && error->is_object()) {
      if (auto inner = error->find("message"); inner != error->end()) candidate = &*inner;
    }
    if (candidate && candidate->is_string() && !candidate->get_ref<const std::string&>().empty()) {
      return candidate->get<std::string>();
    }
  }
  for (const auto& [known, message] : kStatusMessages) {
    if (known == status) return std::string(message);
  }
  if (status >= 500 && status <= 599) return std::string(kServerErrorMessage);
  return fmt::format("请求失败 ({})", status);
}

std::string describe_request_error(const HttpError& error) {
  switch (error.kind) {
    case HttpErrorKind::timeout: return "连接超时，请检查网络";
    case HttpErrorKind::connect: return "无法连接服务器，请检查网络";
    case HttpErrorKind::request: return "网络请求失败";
    default: return "网络错误";
  }
}

bool is_retryable_transport_error(const HttpError& error) {
  if (error.is_timeout() || error.is_connect()) return true;
  return is_retryable_error(error.summary());
}

bool is_retryable_error(std::string_view message) { return contains_any(core::ascii_lower(message), kTransportWords); }

bool is_content_safety_error(std::string_view message) {
  return contains_any(core::ascii_lower(message), kContentSafetyPhrases);
}

bool is_connection_failure(std::string_view failure) {
  return contains_any(core::ascii_lower(failure), kConnectionFailureWords);
}

}  // namespace orvane::net
