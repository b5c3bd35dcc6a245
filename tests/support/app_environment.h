#pragma once
// The whole environment of an Orvane executable started by a test: the test's
// display, a private home and XDG folders under it, debug logging,
// thread-rule breaks that end it loudly (core/runtime/rule_breaks.h), and the
// test's session bus and sanitizer settings.
#include <filesystem>
#include <string>
#include <vector>

namespace orvane::test {

std::vector<std::string> app_environment(const std::string& display, const std::filesystem::path& home);

}  // namespace orvane::test
