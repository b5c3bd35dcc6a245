#pragma once
// Build-time identity values of the desktop application.
#include <string_view>

namespace orvane::platform {

// Reverse-domain identifier: names the per-application folders of the
// desktop (window state, web view data) and the .desktop file.
inline constexpr std::string_view kAppIdentifier = "com.orvane.voice-typing";
// The URL scheme the system hands to the application.
inline constexpr std::string_view kDeepLinkScheme = "orvane";
// The scheme of the browser login's callback links, handed to the
// application as well; a text that starts with the prefix, byte for byte,
// is a login callback.
inline constexpr std::string_view kLoginCallbackScheme = "app.kestova.desktop";
inline constexpr std::string_view kLoginCallbackPrefix = "app.kestova.desktop://auth/callback";
// The single launch argument of the sign-in (autostart) entry.
inline constexpr std::string_view kAutostartArgument = "--autostart";

}  // namespace orvane::platform
