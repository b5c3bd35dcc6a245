#pragma once
// Whole-file reads and writes of the learning store. Messages are the
// caller's prefix ("Failed to read Total Recall summary: ") and the system's
// or the UTF-8 check's own text. Blocking.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::total_recall::learning {

// Nothing when the file's metadata cannot be read (no file); otherwise its
// text, which must be UTF-8.
Result<std::optional<std::string>> read_learning_text(const std::filesystem::path& path,
                                                      std::string_view read_failure);

// Creates the parent folder with its missing ancestors, then replaces the
// file atomically, so a reader never meets a half-written one.
Result<void> write_learning_file(const std::filesystem::path& path, std::string_view bytes,
                                 std::string_view create_dir_failure, std::string_view write_failure);

// The "json" files of a folder (extension exactly ".json"); entries that
// cannot be read are left out. Nothing when the folder's metadata cannot be
// read; the system's text when it cannot be listed.
struct JsonEntry {
  std::filesystem::path path;
  std::optional<std::string> stem;  // the file name without ".json", when it is UTF-8
};
Result<std::optional<std::vector<JsonEntry>>> list_json_files(const std::filesystem::path& dir);

}  // namespace orvane::total_recall::learning
