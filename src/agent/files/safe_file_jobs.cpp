#include "agent/files/safe_file_jobs.h"

#include <exception>
#include <utility>

#include "core/runtime/blocking.h"

namespace orvane::agent {
namespace safe_file_jobs {

template <class T, class F>
SafeFileJob<T> on_blocking_pool(F job) {
  try {
    co_return co_await core::runtime::spawn_blocking(std::move(job));
  } catch (const std::exception& failure) {
    co_return std::unexpected(std::string("Internal error (join): ") + failure.what());
  }
}

}  // namespace safe_file_jobs

SafeFileJob<std::string> read_text_file_capped(SafeFilePath path) {
  auto job = [path = std::move(path)] { return read_file_text_checked(path, true, kReadTextCapBytes); };
  return safe_file_jobs::on_blocking_pool<std::string>(std::move(job));
}

SafeFileJob<SafeFileText> read_text_file_for_replace_job(SafeFilePath path) {
  auto job = [path = std::move(path)] { return read_file_text_for_replace(path, kReadTextCapBytes); };
  return safe_file_jobs::on_blocking_pool<SafeFileText>(std::move(job));
}

SafeFileJob<std::filesystem::path> write_file_checked_job(SafeFilePath path, std::string bytes,
                                                          std::optional<SafeFileMetadata> expected_identity) {
  auto job = [path = std::move(path), bytes = std::move(bytes), expected_identity] {
    return write_file_checked(path, bytes, expected_identity);
  };
  return safe_file_jobs::on_blocking_pool<std::filesystem::path>(std::move(job));
}

SafeFileJob<std::filesystem::path> delete_file_checked_job(SafeFilePath path) {
  auto job = [path = std::move(path)] { return delete_file_checked(path); };
  return safe_file_jobs::on_blocking_pool<std::filesystem::path>(std::move(job));
}

SafeFileJob<std::filesystem::path> verify_file_checked_job(std::filesystem::path path) {
  auto job = [path = std::move(path)]() -> SafeFileResult<std::filesystem::path> {
    auto opened = open_file_checked(path, false, 0);
    if (!opened) return std::unexpected(opened.error());
    return opened->final_path();
  };
  return safe_file_jobs::on_blocking_pool<std::filesystem::path>(std::move(job));
}

}  // namespace orvane::agent
