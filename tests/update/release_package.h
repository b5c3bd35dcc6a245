#pragma once
// Release tarballs built in the test with libarchive, entry by entry, so that
// a test can also make the malformed ones no release tool would write.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::test {

struct Entry {
  std::string name;
  std::string content;          // a file's bytes
  std::string link_target = {};  // set: a symbolic link
  bool folder = false;
};

// A gzip'd tarball of `entries`, written as they are named.
inline void write_tarball(const std::filesystem::path& path, const std::vector<Entry>& entries) {
  archive* writer = archive_write_new();
  archive_write_add_filter_gzip(writer);
  archive_write_set_format_pax_restricted(writer);
  ASSERT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
  for (const auto& each : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, each.name.c_str());
    if (!each.link_target.empty()) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, each.link_target.c_str());
      archive_entry_set_perm(entry, 0777);
    } else if (each.folder) {
      archive_entry_set_filetype(entry, AE_IFDIR);
      archive_entry_set_perm(entry, 0755);
    } else {
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_perm(entry, 0755);
      archive_entry_set_size(entry, static_cast<la_int64_t>(each.content.size()));
    }
    archive_write_header(writer, entry);
    if (!each.content.empty()) archive_write_data(writer, each.content.data(), each.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(writer);
  archive_write_free(writer);
}

inline std::vector<Entry> release_entries(std::string_view version) {
  const std::string top = "orvane-" + std::string(version) + "-linux-x86_64/";
  return {{top, "", "", true},
          {top + "bin/orvane", "#!/bin/sh\n"},
          {top + "lib/libx.so", "elf"},
          {top + "lib/libx.so.1", "", "libx.so"},
          {top + "share/orvane/readme", "hi"},
          {top + "VERSION", std::string(version) + "\n"}};
}

}  // namespace orvane::test
