#pragma once
// The JSON form of the chat, auth, ui and network sections. Every field is
// optional with an absent default, so short arrays read; the chat and auth
// array forms keep positions that hold no field.
#include "config/sections/auth_state.h"
#include "config/sections/chat_settings.h"
#include "config/sections/network_settings.h"
#include "config/sections/ui_state.h"
#include "json/record.h"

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

}  // namespace orvane::json
