#include "asr/cloud/member/member_messages.h"

#include <tuple>

#include "json/record.h"

namespace orvane::json {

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

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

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
    address += "/v1/speech/ws?token=" + reply.token;
    if (reply.trace_id) address += "&traceId=" + *reply.trace_id;
  }
  if (address.starts_with("ws://")) address.replace(0, 5, "wss://");
  return address;
}

}  // namespace orvane::asr::cloud
