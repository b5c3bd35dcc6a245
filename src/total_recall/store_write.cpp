#include "total_recall/store_write.h"

#include <string>

#include <sys/stat.h>

#include <cerrno>

#include "core/atomic_file.h"
#include "core/system_error.h"
#include "log/log.h"
#include "total_recall/log_target.h"

namespace orvane::total_recall {

std::error_code create_store_dirs(const std::filesystem::path& dir) {
  std::error_code error;
  if (dir.empty() || std::filesystem::is_directory(dir, error)) return {};
  if (const auto parent = dir.parent_path(); parent != dir) {
    if (auto failed = create_store_dirs(parent)) return failed;
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
  if (!std::filesystem::is_directory(dir, error)) return error ? error : std::make_error_code(std::errc::not_a_directory);
  return {};
}

Result<void> replace_store_file(const std::filesystem::path& path, std::string_view bytes) {
  auto written = core::stage_and_replace(path, bytes);
  if (written) return {};
  const auto& error = written.error();
  return fail(error.system_text.empty() ? core::describe_atomic_write_error(error) : error.system_text);
}

Result<std::filesystem::path> set_damaged_file_aside(const std::filesystem::path& path, std::int64_t now_ms,
                                                     std::string_view parse_error) {
  std::filesystem::path aside = path;
  aside += ".damaged-" + std::to_string(now_ms);
  std::error_code error;
  std::filesystem::rename(path, aside, error);
  if (error) return fail(core::system_error_text(error));
  log::warn(kLogTarget, "[TotalRecall] {} does not parse ({}); set aside as {}", path.string(), parse_error,
            aside.filename().string());
  return aside;
}

}  // namespace orvane::total_recall
