#include "account/login_records.h"

#include "json/record.h"

namespace orvane::json {

template <>
struct RecordTraits<account::PollUser> {
  using R = account::PollUser;
  static constexpr std::string_view name = "PollUser";
  static constexpr auto fields = std::tuple{field("id", &R::id)};
};

template <>
struct RecordTraits<account::WechatAuthorizeResult> {
  using R = account::WechatAuthorizeResult;
  static constexpr std::string_view name = "WechatAuthorizeResult";
  static constexpr auto fields = std::tuple{field("url", &R::url), field("state", &R::state)};
};

template <>
struct RecordTraits<account::WechatPollResult> {
  using R = account::WechatPollResult;
  static constexpr std::string_view name = "WechatPollResult";
  static constexpr auto fields = std::tuple{field("status", &R::status), field("code", &R::code),
                                            field("user", &R::user), field("error", &R::error)};
};

template <>
struct RecordTraits<account::WechatExchangeResult> {
  using R = account::WechatExchangeResult;
  static constexpr std::string_view name = "WechatExchangeResult";
  static constexpr auto fields = std::tuple{field("token", &R::token), field("user", &R::user)};
};

template <>
struct RecordTraits<account::ApiErrorBody> {
  using R = account::ApiErrorBody;
  static constexpr std::string_view name = "ApiErrorBody";
  static constexpr auto fields = std::tuple{field("error", &R::error)};
};

template <>
struct RecordTraits<account::UserMeProfile> {
  using R = account::UserMeProfile;
  static constexpr std::string_view name = "UserMeProfile";
  static constexpr auto fields = std::tuple{field("id", &R::id), field("displayName", &R::display_name),
                                            field("avatarUrl", &R::avatar_url)};
};

template <>
struct RecordTraits<account::UserMeResponse> {
  using R = account::UserMeResponse;
  static constexpr std::string_view name = "UserMeResponse";
  static constexpr auto fields = std::tuple{field("user", &R::user)};
};

template <>
struct RecordTraits<account::LoginResult> {
  using R = account::LoginResult;
  static constexpr std::string_view name = "LoginResult";
  static constexpr auto fields = std::tuple{field("user", &R::user)};
};

template struct RecordCodec<account::PollUser>;
template struct RecordCodec<account::WechatAuthorizeResult>;
template struct RecordCodec<account::WechatPollResult>;
template struct RecordCodec<account::WechatExchangeResult>;
template struct RecordCodec<account::ApiErrorBody>;
template struct RecordCodec<account::UserMeProfile>;
template struct RecordCodec<account::UserMeResponse>;
template struct RecordCodec<account::LoginResult>;

}  // namespace orvane::json
