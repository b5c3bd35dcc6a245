#include "config/sections/sections_json.h"

#include <tuple>

#include "json/record.h"

// The JSON form of the chat, auth, ui and network sections. Every field is
// optional with an absent default, so short arrays read; the chat and auth
// array forms keep positions that hold no field.
namespace orvane::json {

template <>
struct RecordTraits<config::ChatSettings> {
  using R = config::ChatSettings;
  static constexpr std::string_view name = "ChatSettings";
  static constexpr auto fields = std::tuple{
      reserved(), reserved(), reserved(), reserved(),
      field("sidebar_visible", &R::sidebar_visible, defaulted, omit_when_absent),
  };
};

// All three keys are always written, null when absent.
template <>
struct RecordTraits<config::UserProfile> {
  using R = config::UserProfile;
  static constexpr std::string_view name = "UserProfile";
  static constexpr auto fields = std::tuple{
      field("id", &R::id, defaulted),
      field("displayName", &R::display_name, defaulted),
      field("avatarUrl", &R::avatar_url, defaulted),
  };
};

template <>
struct RecordTraits<config::AuthState> {
  using R = config::AuthState;
  static constexpr std::string_view name = "AuthState";
  static constexpr auto fields = std::tuple{
      field("user", &R::user, defaulted),
      reserved(),
      reserved(),
  };
};

template <>
struct RecordTraits<config::UiState> {
  using R = config::UiState;
  static constexpr std::string_view name = "UiState";
  static constexpr auto fields = std::tuple{
      field("demo_hint_dismissed", &R::demo_hint_dismissed, defaulted, omit_when_absent),
  };
};

template <>
struct RecordTraits<config::NetworkSettings> {
  using R = config::NetworkSettings;
  static constexpr std::string_view name = "NetworkSettings";
  static constexpr auto fields = std::tuple{
      field("proxy_mode", &R::proxy_mode, defaulted, omit_when_absent),
      field("proxy_url", &R::proxy_url, defaulted, omit_when_absent),
  };
};

// The codecs the header declares.
template struct RecordCodec<config::ChatSettings>;
template struct RecordCodec<config::UserProfile>;
template struct RecordCodec<config::AuthState>;
template struct RecordCodec<config::UiState>;
template struct RecordCodec<config::NetworkSettings>;

}  // namespace orvane::json
