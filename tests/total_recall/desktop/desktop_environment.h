#pragma once
// What the desktop tests' main prepared (desktop_environment_main.cpp).
#include <filesystem>

namespace orvane::test {

struct DesktopEnvironment {
  std::filesystem::path data_dir;     // holds applications/ and icons/
  std::filesystem::path link;         // on PATH, a link to `link_target`
  std::filesystem::path link_target;
  std::filesystem::path scratch;      // an empty folder for the tests' files
};

extern const DesktopEnvironment* desktop_environment;

}  // namespace orvane::test
