#pragma once
// A group of files as the X desktop's clipboard carries it: the file URIs
// as "text/uri-list" and, for GNOME-style file managers and the
// applications that follow them, "x-special/gnome-copied-files". Pure.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clipboard.h"

namespace orvane::platform {

// "file://" and the absolute path, every byte outside the unreserved set
// and "/" percent-encoded.
std::string file_uri(const std::filesystem::path& path);

// The clipboard contents of the files, in order; write it with write_snapshot.
ClipboardSnapshot file_group_clipboard(const std::vector<std::filesystem::path>& files);

}  // namespace orvane::platform
