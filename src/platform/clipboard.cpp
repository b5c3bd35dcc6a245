/*
 * Groundwork for offering files on the clipboard: descriptor ownership, a check that paths still
 * lead to the held files, and the text a paste reads. check_file_bundle applies names_held_file to
 * each file and stops at the first mismatch. file_object_formats only builds strings and checks
 * nothing itself, so a caller needs both.
 */
#include "platform/clipboard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace orvane::platform {

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  // Without this test a self-assignment would close the descriptor and then keep its stale number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OwnedFd::~OwnedFd() {
  if (fd_ >= 0) ::close(fd_);
}

bool names_held_file(const ClipboardFile& file) {
  struct stat named {}, held {};
  // lstat looks at a link itself, so a symlink put in the file's place fails, as does a missing
  // path. Inode numbers are unique only within one file system, hence the device comparison.
  return ::lstat(file.path.c_str(), &named) == 0 && ::fstat(file.file.get(), &held) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

namespace clipboard {

// "file://" and the path, every byte but unreserved ones and "/" escaped.
std::string file_uri(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char c : path.native()) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      // The high four bits come first: a space, 0x20, becomes "%20".
      uri += kHex[c >> 4];
      uri += kHex[c & 0x0F];
    }
  }
  return uri;
}

}  // namespace clipboard

Result<void> check_file_bundle(const std::vector<ClipboardFile>& files, const std::atomic<bool>* withdrawn) {
  if (files.empty()) return fail("Attachment bundle is empty");
  if (withdrawn && withdrawn->load()) return fail("Attachment clipboard operation was cancelled");
  for (const auto& file : files) {
    if (!names_held_file(file)) {
      return fail("An attachment path now names a different file (" + file.path.string() +
                  "); the clipboard was not changed");
    }
  }
  return {};
}

ClipboardSnapshot file_object_formats(const std::vector<ClipboardFile>& files) {
  std::string uri_list, gnome = "copy", paths;
  for (const auto& file : files) {
    const std::string uri = clipboard::file_uri(file.path);
    uri_list += uri + "\r\n";
    // The newline goes before each URI because "copy" is already the first line; this format
    // therefore has no trailing newline.
    gnome += "\n" + uri;
    if (!paths.empty()) paths += '\n';
    paths += file.path.native();
  }
  return {{"text/uri-list", "text/uri-list", 8, std::move(uri_list)},
          {"x-special/gnome-copied-files", "x-special/gnome-copied-files", 8, std::move(gnome)},
          {"UTF8_STRING", "UTF8_STRING", 8, std::move(paths)}};
}

}  // namespace orvane::platform
