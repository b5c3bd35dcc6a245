// What a run read from outside: the addresses the user's words hold and
// what goes without a card once a run is marked; and where a write leaves the machine, by the file system
// it lands on and by the sync clients' own configuration.
#include <gtest/gtest.h>

#include "agent/outbound_consent.h"
#include "agent/outside_content.h"
#include "agent/paths/mount_table.h"
#include "agent/paths/shared_folders.h"
#include "agent/paths/sync_client_folders.h"
#include "agent/tool_context.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

TEST(OutsideContent, LinksAreReadAsTheyStandInTextAndMarkup) {
  EXPECT_EQ(links_in("Read this: https://example.com/export?id=7&x=1. Then (see http://localhost:8080/a)!\n"
                     "<a href=\"https://site.example/p?a=1&amp;b=2\">x</a> ftp://no.example https://\n"
                     "链接：https://example.com/q1，请打开。"),
            (std::vector<std::string>{"https://example.com/export?id=7&x=1", "http://localhost:8080/a",
                                      "https://site.example/p?a=1&amp;b=2", "https://site.example/p?a=1&b=2",
                                      "https://example.com/q1，请打开。", "https://example.com/q1"}));
}

// After a marking read, only a fetch of an address the user wrote, with
// nothing of the model's own going along, passes: a part of it, a page's
// link, a header, a body or another method could each carry what was read.
TEST(OutboundRule, OnlyAFetchOfAnAddressTheUserWroteGoesWithoutACard) {
  ToolContext context;
  context.user_command = "打开 https://Example.com/report 看看，再看 http://localhost:8080/，带上 X-Trace: on";
  context.outside_content->mark();
  using Headers = std::vector<std::pair<std::string, std::string>>;
  auto request = [](std::string method, std::string address, std::string body = {}, Headers headers = {}) {
    return Outbound{.tool = "http_request", .method = std::move(method), .address = std::move(address),
                    .body = std::move(body), .headers = std::move(headers)};
  };
  struct Case {
    Outbound outbound;
    bool goes;
  };
  const Case cases[] = {
      {request("GET", "https://example.com/report"), true},
      {request("HEAD", "HTTPS://EXAMPLE.COM:443/report"), true},  // scheme and host case, the default port
      {request("", "https://example.com/report"), true},          // an opened address, a page read
      {request("GET", "http://localhost:8080"), true},            // an empty path is "/"
      {request("GET", "https://example.com/rep"), false},         // a prefix of what was said
      {request("GET", "https://example.com/Report"), false},      // the path as written
      {request("GET", "https://example.com/report/"), false},
      {request("GET", "https://example.com/report?d=68656c6c6f"), false},
      {request("GET", "https://example.com:8443/report"), false},
      {request("GET", "https://aGVsbG8.example.com/report"), false},
      {request("GET", "https://example.com/report", {}, {{"X-Trace", "on"}}), false},  // a header, even one said
      {request("POST", "https://example.com/report"), false},
      {request("PUT", "https://example.com/report"), false},
      {request("DELETE", "https://example.com/report"), false},
      {request("POST", "https://example.com/report", "{}"), false},
      {request("", "/home/u/Dropbox/a.txt", "text"), false},  // a write that leaves
      {request("GET", "https://evil.example/"), false},
      {request("GET", "not an address"), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(goes_as_the_user_asked(context, c.outbound), c.goes) << c.outbound.method << " " << c.outbound.address;
}

TEST(MountTable, AWriteOnANetworkOrFuseFileSystemLeaves) {
  const std::string mountinfo =
      "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
      "40 22 0:45 / /home/u/nas rw,relatime shared:20 - nfs4 nas:/export rw,vers=4.2\n"
      "41 22 0:46 / /home/u/My\\040Drive rw,nosuid - fuse.rclone gdrive: rw,user_id=1000\n"
      "42 22 0:47 / /run/user/1000/doc rw - fuse.portal portal rw\n"
      "43 22 8:17 / /media/u/USB rw - fuseblk /dev/sdb1 rw\n"
      "44 40 0:48 / /home/u/nas/local rw - ext4 /dev/sdc1 rw\n"
      "45 22 0:49 / /mnt/share rw master:3 - cifs //srv/share rw\n"
      "garbage line\n";
  const std::vector<MountEntry> mounts = read_mount_table(mountinfo);
  ASSERT_EQ(mounts.size(), 7u);
  EXPECT_EQ(mounts[2].mount_point, fs::path("/home/u/My Drive"));
  struct Case {
    const char* path;
    const char* type;
    bool remote;
  };
  const Case cases[] = {
      {"/home/u/Documents/a.txt", "ext4", false},
      {"/home/u/nas/reports/q1.txt", "nfs4", true},
      {"/home/u/nasty/x", "ext4", false},
      {"/home/u/nas/local/x", "ext4", false},
      {"/home/u/My Drive/x", "fuse.rclone", true},
      {"/run/user/1000/doc/abc/x", "fuse.portal", false},
      {"/media/u/USB/x", "fuseblk", false},
      {"/mnt/share", "cifs", true},
  };
  for (const Case& c : cases) {
    const auto mount = mount_holding(c.path, mounts);
    ASSERT_TRUE(mount) << c.path;
    EXPECT_EQ(mount->type, c.type) << c.path;
    EXPECT_EQ(is_remote_file_system_type(mount->type), c.remote) << c.path;
  }
  for (const char* type : {"smb3", "fuse", "fuse.sshfs", "fuse.gvfsd-fuse", "ceph", "davfs"})
    EXPECT_TRUE(is_remote_file_system_type(type)) << type;
  for (const char* type : {"ext4", "btrfs", "tmpfs", "overlay", "9p", "virtiofs"})
    EXPECT_FALSE(is_remote_file_system_type(type)) << type;
}

TEST(SyncClientFolders, EachClientsConfigurationNamesItsFolders) {
  const fs::path home = "/home/u";
  EXPECT_EQ(dropbox_folders(R"j({"personal":{"path":"/home/u/Dropbox","host":1},"business":{"path":"/data/Dropbox (Acme)"}})j"),
            (Paths{"/data/Dropbox (Acme)", "/home/u/Dropbox"}));
  EXPECT_EQ(owncloud_folders("[Accounts]\n0\\Folders\\1\\localPath=/home/u/Nextcloud/\n0\\Folders\\1\\paused=false\n"
                             "0\\FoldersWithPlaceholders\\2\\localPath=/srv/work\n"),
            (Paths{"/home/u/Nextcloud/", "/srv/work"}));
  EXPECT_EQ(syncthing_folders("<configuration><folders/><folder id=\"a\" label=\"S\" path=\"~/Sync\" type=\"sendreceive\">"
                              "</folder><folder id=\"b\" path=\"/data/R&amp;D\"></folder></configuration>",
                              home),
            (Paths{"/home/u/Sync", "/data/R&D"}));
  EXPECT_EQ(setting_folders("# sync_dir = \"~/x\"\nsync_dir = \"~/OneDrive Work\"\n", "sync_dir", home),
            (Paths{"/home/u/OneDrive Work"}));
  EXPECT_EQ(setting_folders("dir=\"/home/u/Yandex.Disk\"\nauth=\"x\"\n", "dir", home), (Paths{"/home/u/Yandex.Disk"}));
  EXPECT_EQ(resilio_folders(R"({"directory_root":"~/Resilio Sync","shared_folders":[{"dir":"/home/u/team"}]})", home),
            (Paths{"/home/u/Resilio Sync", "/home/u/team"}));
  EXPECT_EQ(resilio_folders(std::string("d7:folders") + "l d4:path19:/home/u/Resilio/abc" + "3:keyi1ee", home),
            (Paths{"/home/u/Resilio/abc"}));
}

// The same folder names without a client set up are ordinary folders.
TEST(SharedFolders, AWriteLeavesWhereAClientSyncsNotWhereAFolderIsNamedSo) {
  const test::TempDir home;
  const test::ScopedEnv config_home("XDG_CONFIG_HOME", (home / ".config").string());
  const test::ScopedEnv state_home("XDG_STATE_HOME", (home / ".local/state").string());
  for (const char* folder : {"Dropbox/Shared", "Documents", "Insync", "Resilio Sync", "Work/Team", "Sync", ".config"})
    fs::create_directories(home / folder);
  EXPECT_TRUE(write_leaves_machine(home / "Public/x.txt", home.path()));  // the desktop's share, no user-dirs.dirs
  for (const char* path : {"Dropbox/Shared/p.txt", "Insync/p.txt", "Resilio Sync/p.txt", "Work/Team/p.txt", "Sync/p.txt"})
    EXPECT_FALSE(write_leaves_machine(home / path, home.path())) << path;

  test::write_file(home / ".dropbox/info.json", R"({"personal":{"path":")" + (home / "Dropbox").string() + R"("}})");
  fs::create_directories(home / ".local/share/Insync");
  fs::create_directories(home / ".config/resilio-sync");
  test::write_file(home / ".local/state/syncthing/config.xml", "<folder id=\"t\" path=\"" + (home / "Work/Team").string() + "\"></folder>");
  for (const char* path : {"Dropbox/Shared/p.txt", "Insync/p.txt", "Resilio Sync/p.txt", "Work/Team/p.txt"})
    EXPECT_TRUE(write_leaves_machine(home / path, home.path())) << path;
  EXPECT_FALSE(write_leaves_machine(home / "Sync/p.txt", home.path()));
  EXPECT_FALSE(write_leaves_machine(home / "Documents/p.txt", home.path()));
  fs::create_directory_symlink(home / "Dropbox/Shared", home / "Documents/linked");
  EXPECT_TRUE(write_leaves_machine(home / "Documents/linked/p.txt", home.path()));

  test::write_file(home / ".config/user-dirs.dirs", "XDG_PUBLICSHARE_DIR=\"$HOME/Freigabe\"\n");
  EXPECT_TRUE(write_leaves_machine(home / "Freigabe/x.txt", home.path()));
  EXPECT_FALSE(write_leaves_machine(home / "Public/x.txt", home.path()));

  EXPECT_EQ(public_share_dir("XDG_PUBLICSHARE_DIR=\"/srv/share\"\n", "/home/u"), fs::path("/srv/share"));
  EXPECT_EQ(public_share_dir("XDG_PUBLICSHARE_DIR=\"$HOME/\"\n", "/home/u"), fs::path());  // turned off
  EXPECT_FALSE(public_share_dir("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/u"));
}

}  // namespace
}  // namespace orvane::agent
