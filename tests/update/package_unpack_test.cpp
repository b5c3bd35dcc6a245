/*
 * Builds tarballs entry by entry and unpacks them into an installation under a temporary folder. A
 * well-formed release must end up in its own version folder with no partial folder left, after
 * which the current link can be moved to it and back. Packages whose paths or links lead outside,
 * or whose version is not the offered one, must fail and leave nothing. A last test checks which
 * program paths count as an installation.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>

#include "release_package.h"
#include "support/temp_dir.h"
#include "update/install_layout.h"
#include "update/package_unpack.h"

namespace orvane::update {
namespace {

using test::Entry;
using test::release_entries;
using test::write_tarball;

class PackageUnpack : public ::testing::Test {
 protected:
  PackageUnpack() { std::filesystem::create_directories(layout.versions()); }
  Result<void> unpack(const std::vector<Entry>& entries, std::string_view version = "0.7.9") {
    // Overwrites the one package file, so a test can call this again with the next set of entries.
    write_tarball(package, entries);
    return unpack_release(package, layout, version);
  }
  bool left_nothing() const {
    // The last path lies outside the temporary folder, so a file left there by anything else also
    // makes this false.
    return !std::filesystem::exists(layout.version_dir("0.7.9")) &&
           !std::filesystem::exists(layout.versions() / "0.7.9.partial") && !std::filesystem::exists(dir / "x") &&
           !std::filesystem::exists("/tmp/orvane-escaped");
  }

  test::TempDir dir;
  // Built from dir, so it has to be declared after it. 0.7.8 is the running version, but it has no
  // folder until a test makes one.
  InstallLayout layout{dir / "data" / "orvane", "0.7.8"};
  std::filesystem::path package = dir / "package.tar.gz";
};

TEST_F(PackageUnpack, AReleaseLandsBesideTheOthersWithItsVersion) {
  const auto unpacked = unpack(release_entries("0.7.9"));
  ASSERT_TRUE(unpacked) << unpacked.error();
  const auto installed = layout.version_dir("0.7.9");
  EXPECT_TRUE(std::filesystem::is_regular_file(installed / "bin" / "orvane"));
  EXPECT_EQ(std::filesystem::read_symlink(installed / "lib" / "libx.so.1"), "libx.so");
  EXPECT_FALSE(std::filesystem::exists(layout.versions() / "0.7.9.partial"));

  std::filesystem::create_directories(layout.version_dir("0.7.8"));
  ASSERT_TRUE(switch_current_version(layout, "0.7.9"));
  // read_symlink gives the stored text, not the resolved path, so this also fixes that the link is
  // relative to the folder it lies in.
  EXPECT_EQ(std::filesystem::read_symlink(layout.current()), "versions/0.7.9");
  ASSERT_TRUE(switch_current_version(layout, "0.7.8"));
  EXPECT_EQ(std::filesystem::read_symlink(layout.current()), "versions/0.7.8");
}

TEST_F(PackageUnpack, EntriesThatLeaveTheFolderOrAnotherVersionAreRefused) {
  struct Case {
    const char* name;
    std::vector<Entry> extra;
    std::string error_start;
  };
  const std::string top = "orvane-0.7.9-linux-x86_64/";
  const Case cases[] = {
      {"dot-dot", {{top + "../x", "bad"}}, "the package holds a path that leaves its folder"},
      {"absolute", {{"/tmp/orvane-escaped", "bad"}}, "the package holds an absolute path"},
      {"escaping link", {{top + "lib/out", "", "../../../x"}}, "the package holds a link that leaves its folder"},
      {"absolute link", {{top + "lib/out", "", "/etc"}}, "the package holds a link that leaves its folder"},
      // Each link below stays inside when read on its own; followed through
      // the others (x is the top folder itself) they reach the versions
      // folder, /etc and a system program.
      {"link chain",
       {{top + "x", "", "."},
        {top + "c7", "", "x/x/x/x/x/x/x/x/x/x/x/x/x/x/../../../../../../.."},
        {top + "share/escape", "", "../c7/etc"}},
       "the package holds a link that leaves its folder"},
      {"link to a link outside",
       {{top + "x", "", "."}, {top + "lib/up", "", "../x/.."}, {top + "share/etc", "", "../lib/up"}},
       "the package holds a link that leaves its folder"},
      {"program linked to a system one",
       {{top + "x", "", "."},
        {top + "bin/orvane", "", "../x/x/x/x/x/x/x/x/x/x/../../../../../../../../../../usr/bin/id"}},
       "the package holds a link that leaves its folder"},
  };
  for (const auto& row : cases) {
    auto entries = release_entries("0.7.9");
    // An extra entry takes the place of the normal one of the same name: the row that links
    // bin/orvane drops the ordinary file first, as the tarball would otherwise hold both. The
    // other rows add new names and remove nothing.
    std::erase_if(entries, [&row](const Entry& entry) {
      return std::ranges::any_of(row.extra, [&entry](const Entry& extra) { return extra.name == entry.name; });
    });
    entries.insert(entries.end(), row.extra.begin(), row.extra.end());
    const auto unpacked = unpack(entries);
    ASSERT_FALSE(unpacked) << row.name;
    EXPECT_THAT(unpacked.error(), ::testing::StartsWith(row.error_start)) << row.name << ": " << unpacked.error();
    EXPECT_TRUE(left_nothing()) << row.name;
  }
  // An older signed package offered as this version.
  const auto older = unpack(release_entries("0.7.7"));
  // The folder name and the VERSION file agree on 0.7.7 here, so the mismatch is with the 0.7.9
  // passed to unpack.
  ASSERT_FALSE(older);
  EXPECT_EQ(older.error(), "the package holds version \"0.7.7\", not the offered 0.7.9");
  EXPECT_TRUE(left_nothing());
}

TEST(InstallLayout, OnlyAnInstallationUnderTheDataFolderIsUpdatedInPlace) {
  test::TempDir dir;
  const auto data = dir / "data";
  std::filesystem::create_directories(data / "orvane" / "versions" / "0.7.8" / "bin");
  const auto layout = install_layout_of(data / "orvane" / "versions" / "0.7.8" / "bin" / "orvane", data);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->running_version, "0.7.8");
  EXPECT_EQ(layout->executable("0.7.9"), data / "orvane" / "versions" / "0.7.9" / "bin" / "orvane");
  // One lies outside the temporary folder, one beside the data folder, and the last is in the
  // right version folder but not in its bin.
  for (const auto& elsewhere : {std::filesystem::path("/usr/bin/orvane"), dir / "build" / "src" / "orvane",
                                data / "orvane" / "versions" / "0.7.8" / "orvane"}) {
    EXPECT_FALSE(install_layout_of(elsewhere, data)) << elsewhere;
  }
}

}  // namespace
}  // namespace orvane::update
