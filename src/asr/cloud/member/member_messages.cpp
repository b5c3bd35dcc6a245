/*
 * Maps the account speech service's JSON onto structs and settles which socket address a session
 * uses. The field tables drive json::read_text, on which both readers rest. Building an address
 * and checking it are separate calls: member_ws_address does not judge its result, so a caller has
 * to pass it to check_member_ws_address before connecting.
 */
#include "asr/cloud/member/member_messages.h"

#include <tuple>

#include "core/text.h"
#include "json/record.h"
#include "net/url_escape.h"

namespace orvane::json {

// These specialisations must be declared before the readers below use json::read_text with their
// types. A reply without "token" fails to read, while the other two keys may be missing.
template <>
struct RecordTraits<asr::cloud::MemberTokenResponse> {
  using T = asr::cloud::MemberTokenResponse;
  static constexpr std::string_view name = "TokenResponse";
  static constexpr auto fields = std::tuple{field("token", &T::token, required),
                                            field("traceId", &T::trace_id, defaulted),
                                            field("wsUrl", &T::ws_url, defaulted)};
};

template <>
struct RecordTraits<asr::cloud::MemberWsTimings> {
  using T = asr::cloud::MemberWsTimings;
  static constexpr std::string_view name = "WsTimings";
  static constexpr auto fields = std::tuple{field("modelMs", &T::model_ms, defaulted)};
};

// One record serves the different kinds of message. Only "type" must be present, so a bare "ready"
// reads with the other fields empty.
template <>
struct RecordTraits<asr::cloud::MemberWsMessage> {
  using T = asr::cloud::MemberWsMessage;
  static constexpr std::string_view name = "WsMessage";
  static constexpr auto fields = std::tuple{
      field("type", &T::type, required),
      field("text", &T::text, defaulted),
      field("isFinal", &T::is_final, defaulted),
      field("originalText", &T::original_text, defaulted),
      field("correctedText", &T::corrected_text, defaulted),
      field("sessionId", &T::session_id, defaulted),
      field("code", &T::code, defaulted),
      field("message", &T::message, defaulted),
      field("timings", &T::timings, defaulted)};
};

}  // namespace orvane::json

namespace orvane::asr::cloud {

namespace {

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as that would match at every position.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The host of a URL's authority, lower-cased, without port or brackets; none
// when the authority holds anything but a plain host and port (user info,
// escapes, back slashes).
std::optional<std::string> url_host(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  std::string_view authority = url.substr(scheme + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // Refusing "@" matters because of the cut at the first colon: "a:b@c" would yield "a" although
  // the connection goes to "c".
  const bool plain = !authority.empty() && authority.find_first_not_of(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") == std::string_view::npos;
  if (!plain) return std::nullopt;
  std::string_view host = authority;
  // The colons inside brackets belong to the address: "[::1]:8443" gives "::1", whereas "Api:443"
  // is cut at its colon and gives "api".
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = host.substr(1, close - 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty()) return std::nullopt;
  return core::ascii_lower(host);
}

// Expects the form url_host returns, in lower case and without brackets.
bool is_loopback_host(std::string_view host) {
  return host == "localhost" || host == "::1" || host.starts_with("127.");
}

}  // namespace

// Compares hosts but not ports, so the socket may use another port of the same host. If either URL
// yields no host, the address is refused.
Result<void> check_member_ws_address(std::string_view address, std::string_view account_base_url) {
  const std::optional<std::string> host = url_host(address);
  const std::optional<std::string> service_host = url_host(core::trim_white_space(account_base_url));
  const bool same_service = host && service_host &&
                            (*host == *service_host || (is_loopback_host(*host) && is_loopback_host(*service_host)));
  if (address.starts_with("wss://") && same_service) return {};
  return fail("语音识别服务返回的连接地址不受信任，已拒绝连接");
}

Result<MemberTokenResponse> read_member_token_response(std::string_view json) {
  return json::read_text<MemberTokenResponse>(json);
}

Result<MemberWsMessage> read_member_ws_message(std::string_view json) { return json::read_text<MemberWsMessage>(json); }

std::string member_ws_address(std::string_view account_base_url, const MemberTokenResponse& reply) {
  std::string address;
  if (reply.ws_url) {
    address = *reply.ws_url;
  } else {
    address = std::string(account_base_url);
    replace_all(address, "https://", "wss://");
    replace_all(address, "http://", "ws://");
    address += "/v1/speech/ws?token=" + net::escape_url_component(reply.token);
    if (reply.trace_id) address += "&traceId=" + net::escape_url_component(*reply.trace_id);
  }
  if (address.starts_with("ws://")) address.replace(0, 5, "wss://");
  return address;
}

}  // namespace orvane::asr::cloud
