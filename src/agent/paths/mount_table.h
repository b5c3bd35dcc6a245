#pragma once
// Which file system a path lands on, from the kernel's mount table
// (/proc/self/mountinfo), and whether that file system keeps its files on
// another machine: the network file systems, and FUSE, through which the
// sync and cloud-drive mounts (rclone, sshfs, GVfs, google-drive-ocamlfuse,
// onedriver) reach their services.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::agent {

struct MountEntry {
  std::filesystem::path mount_point;
  std::string type;  // as the table writes it: "nfs4", "fuse.rclone", ...
};

// The entries of a mountinfo text, in its order; malformed lines are skipped.
std::vector<MountEntry> read_mount_table(std::string_view mountinfo);

// The entry `resolved` (an absolute path, links followed) lies on: the last
// mounted over the longest mount point that holds it.
std::optional<MountEntry> mount_holding(const std::filesystem::path& resolved, const std::vector<MountEntry>& mounts);

// A file system type whose files live on another machine.
bool is_remote_file_system_type(std::string_view type);

// Whether a write to `path` lands on such a file system, by this process's
// mount table (statfs where the table cannot be read). Blocking.
bool lands_on_remote_file_system(const std::filesystem::path& path);

}  // namespace orvane::agent
