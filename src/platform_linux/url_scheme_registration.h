#pragma once
// Makes the desktop hand URLs of the application's schemes to the
// application: one .desktop file naming it the handler of
// x-scheme-handler/<scheme> for each, made their default with xdg-mime.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::platform::linux_desktop {

struct UrlSchemeRegistration {
  std::filesystem::path applications_dir;  // usually <data home>/applications
  std::filesystem::path executable;
  std::vector<std::string> schemes;
  std::string xdg_mime = "xdg-mime";  // the program that sets the default handler
  // xdg-mime is a shell script that can stall on an odd desktop, and the
  // application's exit waits for this work: past the limit it is stopped.
  std::chrono::milliseconds xdg_mime_limit = std::chrono::seconds(10);
};

// Writes "<application identifier>.desktop" and sets it as the scheme's
// default handler of each scheme. An entry that already reads so is left
// alone (its handlers were set when it was written), so later starts cost
// one file read.
Result<void> register_url_scheme(const UrlSchemeRegistration& registration);

// The same for `executable`, in the user's data folder.
Result<void> register_url_scheme_for_current_user(const std::vector<std::string>& schemes,
                                                  const std::filesystem::path& executable);

// The text of that .desktop file.
std::string url_handler_desktop_entry(const std::filesystem::path& executable, const std::vector<std::string>& schemes);

}  // namespace orvane::platform::linux_desktop
