// The toolchains a command's PATH opens beside the managers' default places:
// its folders in the home's hidden part and the install prefixes their links
// lead to, never where programs keep their settings or sign-ins.
#include <gtest/gtest.h>

#include <algorithm>

#include "sandbox/closed_home.h"
#include "sandbox/toolchain_places.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::sandbox {
namespace {

namespace fs = std::filesystem;

TEST(ToolchainPlaces, PathOpensItsFoldersAndPrefixesButNoSettingsOrSignIns) {
  const test::TempDir dir;
  const fs::path home = fs::canonical(dir.path());
  for (const char* program : {".scripts/tidy", ".opt/zig/bin/zig", ".config/tool/bin/tool", ".config/sdk/bin/sdk",
                              ".ssh/bin/helper", ".local/share/app/bin/app", "bin/mine"}) {
    test::write_file(home / program, "#!/bin/sh\n");
  }
  fs::create_directories(home / ".local/bin");
  for (const char* target : {".opt/zig/bin/zig", ".config/sdk/bin/sdk", ".local/share/app/bin/app"}) {
    fs::create_symlink(home / target, home / ".local/bin" / fs::path(target).filename());
  }
  std::string path_variable;
  for (const char* folder : {".scripts", ".local/bin", ".config/tool/bin", ".ssh/bin", ".local", "bin"}) {
    path_variable += (home / folder).string() + ":";
  }
  path_variable += "relative/bin:/usr/bin";
  auto hidden = [&](const fs::path& place) { return lies_in_hidden_part(place, home); };
  const std::vector<fs::path> managers = toolchain_places(home, "", hidden).places;
  std::vector<fs::path> from_path = toolchain_places(home, path_variable, hidden).places;
  std::erase_if(from_path, [&](const fs::path& place) {
    return std::find(managers.begin(), managers.end(), place) != managers.end();
  });
  std::sort(from_path.begin(), from_path.end());
  EXPECT_EQ(from_path, (std::vector<fs::path>{home / ".local/bin", home / ".local/share/app", home / ".opt/zig",
                                              home / ".scripts"}));
}

}  // namespace
}  // namespace orvane::sandbox
