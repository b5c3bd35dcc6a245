#pragma once
// The account service's answers to the login and profile requests, and what
// the login commands hand to the front end. Read with json::read_text<T>
// (strict: one JSON value, object or positional form, a key given twice
// refused, undeclared keys skipped) and written with json::write_compact.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/sections/auth_state.h"
#include "config/sections/sections_json.h"
#include "json/read_write.h"
#include "json/record_codec.h"

namespace orvane::account {

// The user named in a poll or an exchange answer.
struct PollUser {
  std::string id;
};

// A login attempt has started: the page to show and the attempt's `state`.
struct WechatAuthorizeResult {
  std::string url;
  std::string state;
};

// How an attempt stands. Written for the front end with all four keys, an
// absent member as null.
struct WechatPollResult {
  std::string status;
  std::optional<std::string> code;
  std::optional<PollUser> user;
  std::optional<std::string> error;
};

// A one-time code exchanged: the login token and who it belongs to.
struct WechatExchangeResult {
  std::string token;
  PollUser user;
};

// A browser login attempt has started at the account service.
struct GoogleDesktopStartResult {
  std::string state;
  std::optional<std::uint64_t> expires_in_seconds;  // read, not used
};

// The user of a browser login's exchange. `displayName` may also be spelt
// `display_name` and `avatarUrl` `avatar_url`; giving both spellings of one
// member counts as giving it twice.
struct SupabaseUser {
  std::string id;
  std::string display_name;  // empty when the service gave none
  std::optional<std::string> avatar_url;
};

// Either browser exchange answered: the login token and its user.
struct SupabaseExchangeResult {
  std::string token;
  SupabaseUser user;
};

// The account service's error body.
struct ApiErrorBody {
  std::string error;
};

// The error code of a refused answer's text; empty when it is no `ApiErrorBody`.
std::string api_error_code(std::string_view text);

// The exchanged user as the login completion stores it.
inline config::UserProfile to_user_profile(SupabaseUser user) {
  return {std::move(user.id), std::move(user.display_name), std::move(user.avatar_url)};
}

// "/auth/me": the signed-in user.
struct UserMeProfile {
  std::string id;
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
};

struct UserMeResponse {
  UserMeProfile user;
};

// What every login command answers: the signed-in user with `id`,
// `displayName` and `avatarUrl` (null when the account has none).
struct LoginResult {
  config::UserProfile user;
};

}  // namespace orvane::account

namespace orvane::json {

#define ORVANE_ACCOUNT_RECORD(T)                          \
  template <>                                             \
  struct Codec<account::T> : RecordCodec<account::T> {};  \
  extern template struct RecordCodec<account::T>;

ORVANE_ACCOUNT_RECORD(PollUser)
ORVANE_ACCOUNT_RECORD(WechatAuthorizeResult)
ORVANE_ACCOUNT_RECORD(WechatPollResult)
ORVANE_ACCOUNT_RECORD(WechatExchangeResult)
ORVANE_ACCOUNT_RECORD(GoogleDesktopStartResult)
ORVANE_ACCOUNT_RECORD(SupabaseExchangeResult)
ORVANE_ACCOUNT_RECORD(ApiErrorBody)
ORVANE_ACCOUNT_RECORD(UserMeProfile)
ORVANE_ACCOUNT_RECORD(UserMeResponse)
ORVANE_ACCOUNT_RECORD(LoginResult)

#undef ORVANE_ACCOUNT_RECORD

// Its table reads the positional form; the object form maps the second spellings.
template <>
struct Codec<account::SupabaseUser> {
  static account::SupabaseUser read(Source& source);
  static void write(Sink& sink, const account::SupabaseUser& user);
};

}  // namespace orvane::json
