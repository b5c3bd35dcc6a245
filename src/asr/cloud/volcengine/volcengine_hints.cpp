/*
 * Turns failure texts and refused handshakes into Chinese hints for the user. A refused handshake
 * is judged by the service's reply, first by keywords and then by HTTP status, while failures
 * without a reply are matched by fragments of their text. In each function the first match wins,
 * so the order of the tests is part of the behaviour.
 */
#include "asr/cloud/volcengine/volcengine_hints.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>

#include "asr/cloud/log_target.h"
#include "asr/cloud/speech_hints.h"
#include "core/text.h"
#include "log/log.h"
#include "net/error_redaction.h"

namespace orvane::asr::cloud {

namespace {

constexpr std::string_view kAccessDenied = "拒绝访问，请检查火山密钥、资源权限、服务开通或账号状态";
constexpr std::string_view kAuthFailed = "火山鉴权失败，请检查密钥配置";

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// A header counts only when its value is tab or visible ASCII.
std::optional<std::string> reply_header(const net::HttpHeaders& headers, std::string_view name) {
  // One byte outside the range drops the whole value, so a header holding raw UTF-8 Chinese is
  // treated as absent. An empty value passes.
  auto value = net::find_header(headers, name);
  if (!value) return std::nullopt;
  const bool printable = std::ranges::all_of(*value, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
  if (!printable) return std::nullopt;
  return value;
}

std::string debug_option(const std::optional<std::string>& value) {
  return value ? fmt::format("Some({})", core::debug_quoted(*value)) : "None";
}

std::string refusal_message(const net::WsHttpRefusal& refusal) {
  const auto api_status = reply_header(refusal.headers, "X-Api-Status-Code");
  const auto api_message = reply_header(refusal.headers, "X-Api-Message");
  const auto log_id = reply_header(refusal.headers, "X-Tt-Logid");
  const std::optional<std::string> body =
      refusal.body.empty() ? std::nullopt : std::optional<std::string>(core::lossy_utf8(refusal.body));
  // The API message is redacted before it is logged, and of the body only the length is written.
  log::warn(kLogTarget,
            "[VolcengineASR] Handshake rejected: http_status={}, api_status_code={}, api_message={}, logid={}, "
            "body_len={}",
            refusal.status, debug_option(api_status),
            debug_option(api_message.transform([](const std::string& m) { return net::redact_provider_error(m); })),
            debug_option(log_id),
            body ? body->size() : 0);

  // Joins the parts that are present with spaces, so one keyword search covers both headers and
  // the body.
  std::string match;
  for (const auto* part : {&api_status, &api_message, &body}) {
    if (!*part) continue;
    if (!match.empty()) match += ' ';
    match += **part;
  }
  static constexpr std::array<std::string_view, 7> kOverdue = {
      "AccountOverdue", "ServiceOverdue", "OperationDenied.ServiceOverdue", "欠费", "余额不足", "余额逾期", "已欠费"};
  static constexpr std::array<std::string_view, 7> kNotEnabled = {
      "服务未开通", "未开通", "not enabled", "not activate", "AccessDenied", "PermissionDenied", "UnauthorizedOperation"};
  static constexpr std::array<std::string_view, 7> kBadCredentials = {
      "invalid api key", "invalid access", "invalid token", "signature", "鉴权", "认证", "密钥"};
  // Keywords come before the status because they are more specific: a 403 whose body says
  // "AccountOverdue" asks the user to settle the account, not to check keys. The overdue list also
  // goes before the permission list, so a reply matching both is reported as overdue.
  if (contains_any_keyword_ci(match, kOverdue)) return "火山账号欠费或服务已关停，请在火山控制台处理后重试";
  if (contains_any_keyword_ci(match, kNotEnabled)) return "火山服务未开通或资源无权限，请在控制台检查服务和权限";
  if (contains_any_keyword_ci(match, kBadCredentials)) return std::string(kAuthFailed);
  switch (refusal.status) {
    case 400:
      return "火山请求参数无效，请检查模型和音频配置";
    case 401:
      return std::string(kAuthFailed);
    case 403:
      return std::string(kAccessDenied);
    case 404:
      return "火山接口不存在，请检查接口地址或模型配置";
    case 429:
      return "火山请求过于频繁，请稍后重试";
    default:
      break;
  }
  // Reached only by statuses without a case above: 503 gets the service hint, 418 the general text
  // with its number.
  if (refusal.status >= 500 && refusal.status <= 599) return "火山服务暂时异常，请稍后重试";
  return fmt::format("火山请求失败（HTTP {}），请稍后重试", refusal.status);
}

}  // namespace

std::string humanize_volcengine_stream_error(std::string_view text) {
  // Tested on the raw text, before the generic hint replaces it. "403" counts anywhere in the
  // text.
  if (contains(text, "403") || contains(text, "Forbidden")) return "火山引擎" + std::string(kAccessDenied);
  std::string hint = humanize_cloud_asr_error(text);
  // The hint already names the service, so a prefix would double it.
  if (hint.starts_with("火山")) return hint;
  // These beginnings read on naturally after the service name, as in "火山引擎连接…"; other hints get
  // the longer prefix with a colon.
  for (std::string_view start : {"拒绝访问", "连接", "域名", "请求", "音频", "没有"}) {
    if (hint.starts_with(start)) return "火山引擎" + hint;
  }
  return "火山引擎转写失败: " + hint;
}

std::string humanize_volcengine_connect_error(std::string_view text) {
  // The search is case-sensitive, hence the two spellings of timeout. A text with both "403" and
  // "timeout" is reported as access refused.
  if (contains(text, "403") || contains(text, "Forbidden")) return std::string(kAccessDenied);
  if (contains(text, "timeout") || contains(text, "Timeout")) return "连接超时，请检查网络";
  if (contains(text, "DNS") || contains(text, "resolve")) return "域名解析失败，请检查网络";
  for (std::string_view reset : {"10053", "10054", "connection aborted", "Connection reset"}) {
    if (contains(text, reset)) return "连接中断，请检查网络后重试";
  }
  return "连接失败，请检查网络后重试";
}

std::string volcengine_handshake_rejection_message(const net::WsConnectError& failure) {
  if (!failure.refusal) return humanize_volcengine_connect_error(failure.message);
  return refusal_message(*failure.refusal);
}

}  // namespace orvane::asr::cloud
