#pragma once
// Makes the desktop hand URLs of the application's scheme to the
// application: a .desktop file naming it the handler of
// x-scheme-handler/<scheme>, made the default with xdg-mime.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::platform::linux_desktop {

struct UrlSchemeRegistration {
  std::filesystem::path applications_dir;  // usually <data home>/applications
  std::filesystem::path executable;
  std::string scheme;
  std::string xdg_mime = "xdg-mime";  // the program that sets the default handler
};

// Writes "<application identifier>.desktop" and sets it as the scheme's default handler.
Result<void> register_url_scheme(const UrlSchemeRegistration& registration);

// The text of that .desktop file.
std::string url_handler_desktop_entry(const std::filesystem::path& executable, std::string_view scheme);

}  // namespace orvane::platform::linux_desktop
