// The walk of the home's visible part that finds what the sandbox shows
// empty besides the private places: shared files, .env files and private
// key blocks; past its limit, the folders it did not reach.
#include "sandbox/home_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace orvane::sandbox {
namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAreArray;

void put(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(HomeScan, FindsWhatHoldsASignInByWhatItIs) {
  const test::TempDir dir;
  const fs::path home = fs::canonical(dir.path());
  const std::string key = "-----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----\n";
  put(home / "backup/.ssh/id_rsa", key);
  put(home / "notes/deploy.txt", "the key:\n" + key);
  put(home / "notes/public.pem", "-----BEGIN PUBLIC KEY-----\nMIIB\n-----END PUBLIC KEY-----\n");
  put(home / "notes/large-with-key.txt", std::string(kKeyScanFileBytes, 'x') + key);
  put(home / "project/.env", "TOKEN=x\n");
  put(home / "project/.env.local", "TOKEN=x\n");
  put(home / "project/main.py", "print(1)\n");
  put(home / "elsewhere/secret.txt", "x");
  fs::create_hard_link(home / "elsewhere/secret.txt", home / "notes/linked.txt");
  put(home / "skipped/key", key);
  fs::create_directory_symlink(home / "skipped", home / "notes/through-link");
  const HomeScan scan = scan_visible_home(home, {home / "skipped"});
  EXPECT_THAT(scan.files, UnorderedElementsAreArray({home / "backup/.ssh/id_rsa", home / "notes/deploy.txt",
                                                     home / "project/.env", home / "project/.env.local",
                                                     home / "elsewhere/secret.txt", home / "notes/linked.txt"}));
  EXPECT_TRUE(scan.dirs.empty());
}

// Breadth first: what lies near the home is looked at; the folders past the
// limit are hidden whole, since nothing is known of them.
TEST(HomeScan, FoldersPastTheLimitAreHiddenWhole) {
  const test::TempDir dir;
  const fs::path home = fs::canonical(dir.path());
  put(home / "a/deep/x.txt", "x");
  put(home / "b/y.txt", "y");
  put(home / "c/.env", "TOKEN=x\n");
  // The home's 3 entries, then a/, b/ and c/ with one each: a/deep is not reached.
  const HomeScan scan = scan_visible_home(home, {}, 6);
  EXPECT_THAT(scan.files, UnorderedElementsAreArray({home / "c/.env"}));
  EXPECT_THAT(scan.dirs, UnorderedElementsAreArray({home / "a/deep"}));
  EXPECT_THAT(scan_visible_home(home, {}, 2).dirs, UnorderedElementsAreArray({home}));
}

}  // namespace
}  // namespace orvane::sandbox
