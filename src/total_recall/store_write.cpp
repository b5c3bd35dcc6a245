#include "total_recall/store_write.h"

#include "core/atomic_file.h"

namespace orvane::total_recall {

Result<void> replace_store_file(const std::filesystem::path& path, std::string_view bytes) {
  auto written = core::stage_and_replace(path, bytes);
  if (written) return {};
  const auto& error = written.error();
  return fail(error.system_text.empty() ? core::describe_atomic_write_error(error) : error.system_text);
}

}  // namespace orvane::total_recall
