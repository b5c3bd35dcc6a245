#include "total_recall/store_root.h"

#include "core/atomic_file.h"
#include "core/system_error.h"
#include "total_recall/store_write.h"

namespace orvane::total_recall {

namespace fs = std::filesystem;

fs::path total_recall_root(const fs::path& config_dir) { return config_dir / "memory" / ".total-recall"; }

Result<fs::path> ensure_total_recall_dirs(const fs::path& config_dir) {
  const fs::path root = total_recall_root(config_dir);
  std::error_code error;
  for (const char* folder : {"assets", "thumbs", "events"}) {
    error = create_store_dirs(root / folder);
    if (error) return fail("Failed to create Total Recall directory: " + core::system_error_text(error));
  }
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace, error);
  if (error) return fail("Failed to create Total Recall directory: " + core::system_error_text(error));
  return root;
}

Result<void> remove_total_recall_root(const fs::path& root) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(root, error);
  if (error || !fs::exists(status)) return {};
  fs::remove_all(root, error);
  if (error) return fail(core::system_error_text(error));
  return {};
}

std::size_t remove_stale_store_temp_files(const fs::path& root) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(root, error))) return 0;
  std::size_t removed = core::remove_stale_temp_files(root);
  for (fs::recursive_directory_iterator entries(root, error), end; !error && entries != end; entries.increment(error)) {
    std::error_code entry_error;
    if (entries->is_directory(entry_error) && !entries->is_symlink(entry_error)) {
      removed += core::remove_stale_temp_files(entries->path());
    }
  }
  return removed;
}

}  // namespace orvane::total_recall
