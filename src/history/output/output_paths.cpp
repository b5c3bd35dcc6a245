/*
 * Builds the output-history paths by joining names, without touching the disk.
 */
#include "history/output/output_paths.h"

#include "history/path_ids.h"

namespace orvane::history {

namespace fs = std::filesystem;

fs::path output_history_root(const fs::path& config_dir) { return config_dir / kOutputHistoryDir; }

fs::path generated_image_dir(const fs::path& config_dir) { return config_dir / "tmp" / "codex-generated-images"; }

Result<fs::path> output_history_record_dir(const fs::path& config_dir, std::string_view record_id) {
  // Checked before joining: an id such as ".." would otherwise leave the root, and ".staging"
  // would name the staging folder.
  if (auto valid = check_path_id(record_id, "record"); !valid) return fail(valid.error());
  return output_history_root(config_dir) / std::string(record_id);
}

}  // namespace orvane::history
