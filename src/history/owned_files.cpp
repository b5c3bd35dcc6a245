/*
 * Turns a relative path from a record into a real file path, or into nothing. The text is first
 * split and checked without touching the disk, then the path is built up one component at a time
 * and each step is examined. Deletion goes through the same check.
 */
#include "history/owned_files.h"

#include <string>
#include <vector>

namespace orvane::history {

namespace fs = std::filesystem;

namespace {

std::optional<std::vector<std::string>> plain_components(std::string_view relative) {
  std::vector<std::string> parts;
  std::string current;
  for (const char c : relative) {
    if (c == '/' || c == '\\') {
      parts.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  // The last part has no separator after it. Empty input or a trailing "/" therefore adds an empty
  // part, which is refused below.
  parts.push_back(std::move(current));
  for (const auto& part : parts) {
    // Empty parts cover a leading root and doubled separators; ":" covers drives.
    if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos ||
        part.find('\0') != std::string::npos)
      return std::nullopt;
  }
  return parts;
}

}  // namespace

std::optional<fs::path> resolve_owned_file(const fs::path& config_dir, std::string_view relative,
                                           std::string_view folder) {
  auto parts = plain_components(relative);
  // At least a folder and a file name are needed, and the folder must match exactly, including
  // case.
  if (!parts || parts->size() < 2 || parts->front() != folder) return std::nullopt;
  fs::path path = config_dir;
  std::error_code error;
  for (std::size_t i = 0; i < parts->size(); ++i) {
    path /= (*parts)[i];
    // For "recordings/a.wav", "recordings" must be a directory and then "a.wav" a regular file. A
    // missing entry matches neither type and is refused.
    const auto type = fs::symlink_status(path, error).type();
    const bool last = i + 1 == parts->size();
    if (error || type != (last ? fs::file_type::regular : fs::file_type::directory)) return std::nullopt;
  }
  return path;
}

void remove_owned_file(const fs::path& config_dir, std::string_view relative, std::string_view folder) {
  if (auto path = resolve_owned_file(config_dir, relative, folder)) {
    std::error_code error;
    fs::remove(*path, error);
  }
}

}  // namespace orvane::history
