/*
 * Turns paths into percent-encoded file URIs and packs them into two clipboard entries, without
 * touching the file system or the clipboard.
 */
#include "platform/clipboard_files.h"

#include <fmt/format.h>

namespace orvane::platform {

namespace clipboard_files {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

}  // namespace clipboard_files

std::string file_uri(const std::filesystem::path& path) {
  std::string uri = "file://";
  for (const unsigned char c : path.native()) {
    // The path is escaped byte by byte, so a two-byte UTF-8 character gives two escapes: "é"
    // becomes "%C3%A9".
    if (clipboard_files::is_unreserved(c)) {
      uri += static_cast<char>(c);
    } else {
      uri += fmt::format("%{:02X}", c);
    }
  }
  return uri;
}

ClipboardSnapshot file_group_clipboard(const std::vector<std::filesystem::path>& files) {
  std::string uri_list;
  std::string gnome = "copy";
  for (const auto& file : files) {
    const std::string uri = file_uri(file);
    // The two formats separate differently: CRLF ends each URI here, while below a newline
    // precedes each one after "copy".
    uri_list += uri + "\r\n";
    gnome += "\n" + uri;
  }
  return {{"text/uri-list", "text/uri-list", 8, uri_list},
          {"x-special/gnome-copied-files", "x-special/gnome-copied-files", 8, gnome}};
}

}  // namespace orvane::platform
