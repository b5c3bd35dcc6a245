// The desktop tests' process: GLib reads the data folders, the language and
// the desktop's name once, at its first use, so they are set before any test
// runs. The fixture's entries come first, the system's mime and icon data
// after them; PATH starts with a folder holding links to real programs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/files.h"
#include "support/temp_dir.h"
#include "total_recall/desktop/desktop_environment.h"

namespace orvane::test {

const DesktopEnvironment* desktop_environment = nullptr;

}  // namespace orvane::test

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  ::testing::InitGoogleTest(&argc, argv);
  orvane::test::TempDir home;
  orvane::test::DesktopEnvironment environment{
      .data_dir = orvane::test::fixture_path("total_recall/desktop_data"),
      .link = home / "bin" / "orvane-fixture-pause",
      .link_target = "/bin/tail",
      .scratch = home / "scratch"};
  fs::create_directories(environment.link.parent_path());
  fs::create_directories(environment.scratch);
  fs::create_symlink(environment.link_target, environment.link);
  // GIO lists no entry whose program is missing: a stand-in for the Flatpak launcher.
  fs::create_symlink("/bin/true", environment.link.parent_path() / "flatpak");
  const std::string path = environment.link.parent_path().string() + ":" + std::getenv("PATH");
  ::setenv("PATH", path.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data-home").c_str(), 1);
  ::setenv("XDG_DATA_DIRS", (environment.data_dir.string() + ":/usr/share").c_str(), 1);
  ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
  ::setenv("LANGUAGE", "de", 1);
  orvane::test::desktop_environment = &environment;
  return RUN_ALL_TESTS();
}
