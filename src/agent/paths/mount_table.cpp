/*
 * Decides whether a path lies on a remote file system by finding the mount that holds it and
 * classing that mount's type. lands_on_remote_file_system resolves the path, parses the mount
 * table into entries, picks the holding entry and tests its type name. Only when the table cannot
 * be read does it compare statfs magic numbers instead. Nothing is cached: the table is read
 * afresh on each call.
 */
#include "agent/paths/mount_table.h"

#include <sys/vfs.h>

#include <array>

#include "agent/paths/agent_paths.h"
#include "core/read_file.h"

namespace orvane::agent {

namespace mount_table {

namespace fs = std::filesystem;

// Names are compared whole, so variants such as "nfs" and "nfs4" each need an entry.
constexpr std::array<std::string_view, 20> kNetworkTypes = {
    "nfs",  "nfs4",  "cifs",   "smb3",    "smbfs", "smb2",  "afs",   "ceph",   "glusterfs", "lustre",
    "gfs2", "ocfs2", "davfs",  "coda",    "ncpfs", "ncp",   "orangefs", "beegfs", "gpfs",   "pvfs2"};

// FUSE over a block device is a local disk (ntfs-3g, exfat); the desktop's
// document portal serves local files again.
constexpr std::array<std::string_view, 2> kLocalFuseTypes = {"fuseblk", "fuse.portal"};

// statfs magic numbers of the same kinds, for when the table cannot be read.
constexpr std::array<unsigned long, 9> kRemoteMagic = {0x6969,     0x517B,     0xFF534D42, 0xFE534D42, 0x65735546,
                                                       0x00C36400, 0x5346414F, 0x73757245, 0x564C};

// A mount point as the table writes it: space, tab, newline and backslash as three octal digits.
std::string unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    // The bound is tested before the digits are read; a backslash without three octal digits is
    // copied as it stands. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

bool statfs_says_remote(const fs::path& path) {
  fs::path probe = path;
  struct statfs info {};
  // Climbs to the nearest ancestor statfs accepts, as the path itself may not exist yet. The root
  // and an empty path have no relative part, which ends the climb.
  while (::statfs(probe.c_str(), &info) != 0) {
    if (!probe.has_relative_path()) return false;
    probe = probe.parent_path();
  }
  for (const unsigned long magic : kRemoteMagic)
    if (static_cast<unsigned long>(info.f_type) == magic) return true;
  return false;
}

}  // namespace mount_table

std::vector<MountEntry> read_mount_table(std::string_view mountinfo) {
  std::vector<MountEntry> mounts;
  while (!mountinfo.empty()) {
    const std::size_t end = mountinfo.find('\n');
    const std::string_view line = mountinfo.substr(0, end);
    // After the last line npos + 1 would wrap to 0 and yield the same text forever, hence the
    // separate case.
    mountinfo = end == std::string_view::npos ? std::string_view() : mountinfo.substr(end + 1);
    const std::vector<std::string_view> fields = mount_table::fields_of(line);
    // id, parent, device, root, mount point, options, optional fields..., "-", type, source, options
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    // The dash is sought from index 6, past the fixed fields. In "36 35 0:40 / /mnt rw shared:1 -
    // nfs4 src rw" it is field 7 and the type field 8.
    if (fields.size() < 5 || separator + 1 >= fields.size()) continue;
    mounts.push_back({fs::path(mount_table::unescape(fields[4])), std::string(fields[separator + 1])});
  }
  return mounts;
}

std::optional<MountEntry> mount_holding(const std::filesystem::path& resolved, const std::vector<MountEntry>& mounts) {
  std::optional<MountEntry> found;
  std::size_t longest = 0;
  for (const MountEntry& mount : mounts) {
    const std::string point = mount.mount_point.lexically_normal().string();
    const std::string path = resolved.lexically_normal().string();
    // "/mnt/a" must not hold "/mnt/ab", so a slash has to follow the prefix. The root is its own
    // case because its slash is already part of the prefix.
    const bool holds = point == "/" || path == point || (path.starts_with(point) && path[point.size()] == '/');
    // Later entries are mounted over earlier ones at the same point.
    if (holds && point.size() >= longest) {
      longest = point.size();
      found = mount;
    }
  }
  return found;
}

bool is_remote_file_system_type(std::string_view type) {
  using namespace mount_table;
  // Tested first, because "fuse.portal" would also match the "fuse." prefix below.
  for (const std::string_view local : kLocalFuseTypes)
    if (type == local) return false;
  if (type == "fuse" || type.starts_with("fuse.")) return true;
  for (const std::string_view network : kNetworkTypes)
    if (type == network) return true;
  return false;
}

bool lands_on_remote_file_system(const std::filesystem::path& path) {
  const std::optional<std::filesystem::path> resolved = resolve_through_existing_ancestor(path);
  // A path that cannot be resolved counts as local, as does one that no mount entry holds.
  if (!resolved) return false;
  auto table = core::read_file_bytes("/proc/self/mountinfo");
  if (!table) return mount_table::statfs_says_remote(*resolved);
  const std::optional<MountEntry> mount = mount_holding(*resolved, read_mount_table(*table));
  return mount && is_remote_file_system_type(mount->type);
}

}  // namespace orvane::agent
