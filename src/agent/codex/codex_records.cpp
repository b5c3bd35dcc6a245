/*
 * Gives the JSON layer the key list of each record that the header declares. A specialisation
 * names the record and pairs each key with a member pointer, and the explicit instantiations at
 * the end build the codecs from those lists. The order matters: a specialisation has to come
 * before the instantiation that uses it. A member added to a struct but not to its tuple is left
 * out without a compile error.
 */
#include "agent/codex/codex_records.h"

#include "json/record.h"

namespace orvane::json {

// `can_start_app_server` has a key of its own and is not derived from `available` here, so code
// that fills the record must set both.
template <>
struct RecordTraits<agent::codex::CodexAvailability> {
  using R = agent::codex::CodexAvailability;
  static constexpr std::string_view name = "CodexAvailability";
  static constexpr auto fields =
      std::tuple{field("available", &R::available),       field("can_start_app_server", &R::can_start_app_server),
                 field("command", &R::command),           field("version", &R::version),
                 field("failure_kind", &R::failure_kind), field("message", &R::message)};
};

template <>
struct RecordTraits<agent::codex::CodexAccountStatus> {
  using R = agent::codex::CodexAccountStatus;
  static constexpr std::string_view name = "CodexAccountStatus";
  static constexpr auto fields =
      std::tuple{field("available", &R::available), field("signed_in", &R::signed_in),
                 field("requires_openai_auth", &R::requires_openai_auth), field("account_type", &R::account_type),
                 field("email", &R::email), field("plan_type", &R::plan_type), field("message", &R::message)};
};

// `rate_limits` is a raw JSON value, so its inner shape is not described or checked by this list.
template <>
struct RecordTraits<agent::codex::CodexRateLimitsResult> {
  using R = agent::codex::CodexRateLimitsResult;
  static constexpr std::string_view name = "CodexRateLimitsResult";
  static constexpr auto fields = std::tuple{field("available", &R::available), field("rate_limits", &R::rate_limits),
                                            field("message", &R::message)};
};

template <>
struct RecordTraits<agent::codex::CodexLoginStart> {
  using R = agent::codex::CodexLoginStart;
  static constexpr std::string_view name = "CodexLoginStart";
  static constexpr auto fields =
      std::tuple{field("auth_mode", &R::auth_mode),   field("login_type", &R::login_type),
                 field("login_id", &R::login_id),     field("auth_url", &R::auth_url),
                 field("verification_url", &R::verification_url), field("user_code", &R::user_code)};
};

// `account` is itself a record, so this list relies on the Codec for CodexAccountStatus that the
// header declares.
template <>
struct RecordTraits<agent::codex::CodexLoginResult> {
  using R = agent::codex::CodexLoginResult;
  static constexpr std::string_view name = "CodexLoginResult";
  static constexpr auto fields = std::tuple{field("success", &R::success), field("login_id", &R::login_id),
                                            field("error", &R::error), field("account", &R::account)};
};

// Each line pairs with an `extern template` in the header; without its definition here, other
// translation units that use the codec would fail to link.
template struct RecordCodec<agent::codex::CodexAvailability>;
template struct RecordCodec<agent::codex::CodexAccountStatus>;
template struct RecordCodec<agent::codex::CodexRateLimitsResult>;
template struct RecordCodec<agent::codex::CodexLoginStart>;
template struct RecordCodec<agent::codex::CodexLoginResult>;

}  // namespace orvane::json
