#include "memory/storage/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"

namespace orvane::memory {

namespace {

UtcTime from_statx(const struct statx_timestamp& stamp) {
  return UtcTime(std::chrono::duration_cast<UtcTime::duration>(std::chrono::seconds(stamp.tv_sec) +
                                                               std::chrono::nanoseconds(stamp.tv_nsec)));
}

}  // namespace

Result<std::string> read_text_file(const std::filesystem::path& path) {
  auto bytes = core::read_file_bytes(path);
  if (!bytes) return fail(core::system_error_text(bytes.error()));
  if (!core::checked_utf8(*bytes)) return fail("stream did not contain valid UTF-8");
  return std::move(*bytes);
}

std::optional<FileTimes> file_times(const std::filesystem::path& path) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_CTIME, &info) != 0) return std::nullopt;
  const UtcTime modified = from_statx(info.stx_mtime);
  const UtcTime created = (info.stx_mask & STATX_BTIME) ? from_statx(info.stx_btime) : from_statx(info.stx_ctime);
  return FileTimes{created, modified};
}

UtcTime utc_now() { return std::chrono::system_clock::now(); }

bool path_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::status(path, error));
}

}  // namespace orvane::memory
