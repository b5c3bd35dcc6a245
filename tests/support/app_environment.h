#pragma once
// The whole environment of an Orvane executable started by a test: the test's
// display, a private home and XDG folders under it, debug logging,
// thread-rule breaks that end it loudly (core/runtime/rule_breaks.h), and the
// test's session bus and sanitizer settings.
#include <filesystem>
#include <string>
#include <vector>

namespace orvane::test {

// How the executable's web views draw: without WebKit's compositing, as
// tests have them (the same on every display), or as a user's desktop
// starts them (WebKit's own choice).
enum class WebDrawing { kWithoutCompositing, kAsUsersRunIt };

std::vector<std::string> app_environment(const std::string& display, const std::filesystem::path& home,
                                         WebDrawing drawing = WebDrawing::kWithoutCompositing);

}  // namespace orvane::test
