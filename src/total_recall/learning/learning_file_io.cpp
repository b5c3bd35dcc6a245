#include "total_recall/learning/learning_file_io.h"

#include <system_error>

#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "json/read_write.h"
#include "total_recall/store_write.h"

namespace orvane::total_recall::learning {

namespace fs = std::filesystem;

namespace learning_file_io {

bool metadata_readable(const fs::path& path) {
  std::error_code error;
  (void)fs::status(path, error);
  return !error;
}

std::string with_prefix(std::string_view prefix, std::string_view text) {
  std::string message(prefix);
  message += text;
  return message;
}

}  // namespace learning_file_io

Result<std::optional<std::string>> read_learning_text(const fs::path& path, std::string_view read_failure) {
  if (!learning_file_io::metadata_readable(path)) return std::optional<std::string>{};
  auto bytes = core::read_file_bytes(path);
  if (!bytes) return fail(learning_file_io::with_prefix(read_failure, core::system_error_text(bytes.error())));
  // The vectorised check first: the scalar one is only needed for its message.
  if (!json::is_valid_utf8(*bytes)) {
    return fail(learning_file_io::with_prefix(read_failure, core::checked_utf8(*bytes).error()));
  }
  return std::optional<std::string>(std::move(*bytes));
}

Result<void> write_learning_file(const fs::path& path, std::string_view bytes, std::string_view create_dir_failure,
                                 std::string_view write_failure) {
  const std::error_code error = create_store_dirs(path.parent_path());
  if (error) return fail(learning_file_io::with_prefix(create_dir_failure, core::system_error_text(error)));
  auto written = replace_store_file(path, bytes);
  if (!written) return fail(learning_file_io::with_prefix(write_failure, written.error()));
  return {};
}

Result<std::optional<std::vector<JsonEntry>>> list_json_files(const fs::path& dir) {
  if (!learning_file_io::metadata_readable(dir)) return std::optional<std::vector<JsonEntry>>{};
  std::error_code error;
  fs::directory_iterator it(dir, error);
  if (error) return fail(core::system_error_text(error));
  std::vector<JsonEntry> entries;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const fs::path& path = it->path();
    if (path.extension() != ".json") continue;
    auto stem = core::checked_utf8(path.stem().native());
    entries.push_back({path, stem ? std::optional(std::move(*stem)) : std::nullopt});
  }
  return std::optional<std::vector<JsonEntry>>(std::move(entries));
}

}  // namespace orvane::total_recall::learning
