/*
 * Defines how the login and profile records are read from and written to JSON. Each RecordTraits
 * specialization pairs JSON member names with C++ fields, and the explicit instantiations turn
 * those tables into codecs. SupabaseUser is the exception: its objects are read by hand because
 * two of its members may be spelled in two ways, though it is still written from its table. On top
 * of these, api_error_code reduces a refusal's body to the bare code that the login flows compare.
 */
#include "account/login_records.h"

#include "json/record.h"

namespace orvane::json {

template <>
struct RecordTraits<account::PollUser> {
  using R = account::PollUser;
  static constexpr std::string_view name = "PollUser";
  static constexpr auto fields = std::tuple{field("id", &R::id)};
};

// google_get_authorize_url returns this record too, so its member names are not tied to one login
// method.
template <>
struct RecordTraits<account::WechatAuthorizeResult> {
  using R = account::WechatAuthorizeResult;
  static constexpr std::string_view name = "WechatAuthorizeResult";
  static constexpr auto fields = std::tuple{field("url", &R::url), field("state", &R::state)};
};

// google_poll_login parses its answers into this record as well; a change to the fields affects
// the browser login's poll.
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
struct RecordTraits<account::GoogleDesktopStartResult> {
  using R = account::GoogleDesktopStartResult;
  static constexpr std::string_view name = "GoogleDesktopStartResult";
  // `expiresInSeconds` is marked as defaulted, and google_get_authorize_url uses nothing but
  // `state`.
  static constexpr auto fields =
      std::tuple{field("state", &R::state), field("expiresInSeconds", &R::expires_in_seconds, defaulted)};
};

template <>
struct RecordTraits<account::SupabaseUser> {
  using R = account::SupabaseUser;
  // The record goes by `UserProfile` here, not by the name of its C++ type.
  static constexpr std::string_view name = "UserProfile";
  // This table serves writing and input that is not an object. Objects are read by the
  // hand-written Codec below, so a new field has to be added in both places.
  static constexpr auto fields = std::tuple{field("id", &R::id), field("displayName", &R::display_name, defaulted),
                                            field("avatarUrl", &R::avatar_url, defaulted)};
};

template <>
struct RecordTraits<account::SupabaseExchangeResult> {
  using R = account::SupabaseExchangeResult;
  static constexpr std::string_view name = "SupabaseExchangeResult";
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
  // Unlike in SupabaseUser, no field is marked as defaulted and each has a single spelling.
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

// An explicit instantiation has to come after the traits it uses, which is why the list follows
// the tables. SupabaseUser is not in it, since its read and write are defined by hand below.
template struct RecordCodec<account::PollUser>;
template struct RecordCodec<account::WechatAuthorizeResult>;
template struct RecordCodec<account::WechatPollResult>;
template struct RecordCodec<account::WechatExchangeResult>;
template struct RecordCodec<account::GoogleDesktopStartResult>;
template struct RecordCodec<account::SupabaseExchangeResult>;
template struct RecordCodec<account::ApiErrorBody>;

// Accepts `display_name` for `displayName` and `avatar_url` for `avatarUrl`. Members may come in
// any order; one that is left out keeps the value of a fresh SupabaseUser, except `id`, whose
// absence is a failure.
account::SupabaseUser Codec<account::SupabaseUser>::read(Source& source) {
  // Only objects need the two spellings; every other kind of value is left to the table-driven
  // reader.
  if (source.peek() != Kind::object) return read_record<account::SupabaseUser>(source);
  account::SupabaseUser user;
  bool seen_id = false;
  bool seen_name = false;
  bool seen_avatar = false;
  // The first spelling of a member names it in a "duplicate field" failure.
  auto claim = [&source](bool& seen, std::string_view key) {
    // Both spellings of a member share one flag: with `displayName` followed by `display_name`,
    // the second finds the flag set and is reported as a duplicate of `displayName`, before its
    // value is read.
    if (seen) source.duplicate_field(key);
    seen = true;
  };
  source.begin_object();
  std::string_view key;
  while (source.next_key(key)) {
    if (key == "id") {
      claim(seen_id, "id");
      user.id = Codec<std::string>::read(source);
    } else if (key == "displayName" || key == "display_name") {
      claim(seen_name, "displayName");
      user.display_name = Codec<std::string>::read(source);
    } else if (key == "avatarUrl" || key == "avatar_url") {
      claim(seen_avatar, "avatarUrl");
      // Read as an optional, whereas the id and the display name are read as plain strings.
      user.avatar_url = Codec<std::optional<std::string>>::read(source);
    } else {
      // The value of an unknown member still has to be consumed, or the next call of next_key
      // would not stand at a key.
      source.skip_value();
    }
  }
  // Can be judged only after the whole object, because `id` may be its last member.
  if (!seen_id) source.fail("missing field `id`");
  return user;
}

// Writes the names in the table, so a user read with `display_name` goes out with `displayName`.
void Codec<account::SupabaseUser>::write(Sink& sink, const account::SupabaseUser& user) { write_record(sink, user); }
template struct RecordCodec<account::UserMeProfile>;
template struct RecordCodec<account::UserMeResponse>;
template struct RecordCodec<account::LoginResult>;

}  // namespace orvane::json

namespace orvane::account {

// A text that does not parse as an error record gives an empty string instead of a failure, so
// callers can compare the result directly: `{"error":"invalid_code"}` gives `invalid_code`, an
// HTML page gives nothing.
std::string api_error_code(std::string_view text) {
  auto body = json::read_text<ApiErrorBody>(text);
  return body ? std::move(body->error) : std::string();
}

}  // namespace orvane::account
