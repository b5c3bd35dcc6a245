/*
 * Deletes output folders after checking, without following links, that the path is a real
 * directory. Roll-back and deletion of one record share a helper and differ in their error text
 * and in whether the generated source images go too. Clearing everything removes the history root
 * first and the generated-image folder second, and stops at the first failure.
 */
#include "history/output/output_removal.h"

#include "core/system_error.h"
#include "history/file_io.h"
#include "history/output/manifest.h"
#include "history/output/output_paths.h"

namespace orvane::history {

namespace {

Result<void> remove_record_dir(const fs::path& config_dir, std::string_view record_id, std::string_view failure) {
  auto dir = output_history_record_dir(config_dir, record_id);
  if (!dir) return fail(dir.error());
  std::error_code error;
  const auto status = fs::symlink_status(*dir, error);
  // Tested before the error code, because the library may set an error for a missing path as well.
  // A record without an output folder thus counts as removed, which makes repeated calls harmless.
  if (status.type() == fs::file_type::not_found) return {};
  if (error) return fail("Failed to inspect output history: " + core::system_error_text(error));
  // A symbolic link reports its own type here, so even a link to a directory is refused instead of
  // being removed.
  if (status.type() != fs::file_type::directory) return fail("Output history path is not a real directory");
  fs::remove_all(*dir, error);
  if (error) return fail(std::string(failure) + core::system_error_text(error));
  return {};
}

}  // namespace

// Only the record's folder goes; the generated source images stay, unlike in
// delete_output_history.
Result<void> roll_back_output_history(const fs::path& config_dir, std::string_view record_id) {
  return remove_record_dir(config_dir, record_id, "Failed to roll back output history: ");
}

Result<void> delete_output_history(const fs::path& config_dir, std::string_view record_id) {
  std::optional<StoredOutputManifest> manifest;
  // Read before the folder goes, since the manifest lies inside it. A manifest that is missing or
  // cannot be read does not stop the deletion; its source images are then left alone.
  if (auto read = read_output_manifest(config_dir, record_id); read && *read) manifest = std::move(**read);
  if (auto removed = remove_record_dir(config_dir, record_id, "Failed to delete output history: "); !removed)
    return removed;
  // Reached only once the folder is gone, so a failed deletion keeps the source images too.
  if (manifest) remove_generated_image_sources(config_dir, manifest->attachments);
  return {};
}

Result<void> clear_output_history(const fs::path& config_dir) {
  const fs::path root = output_history_root(config_dir);
  std::error_code error;
  if (fs::exists(root, error)) {
    // exists() follows links while symlink_status() does not, so a root that links to an existing
    // directory gets this far and is then refused.
    const auto status = fs::symlink_status(root, error);
    if (error) return fail("Failed to inspect output history directory: " + core::system_error_text(error));
    if (status.type() != fs::file_type::directory) return fail("Output history root is not a real directory");
    fs::remove_all(root, error);
    if (error) return fail("Failed to clear output history: " + core::system_error_text(error));
  }
  // Also runs when there is no history root, since generated images can exist without one.
  return clear_generated_image_dir(config_dir);
}

Result<void> clear_generated_image_dir(const fs::path& config_dir) {
  const fs::path dir = generated_image_dir(config_dir);
  std::error_code error;
  if (!fs::exists(dir, error)) return {};
  const auto status = fs::symlink_status(dir, error);
  if (error) return fail("Failed to inspect generated image directory: " + core::system_error_text(error));
  if (status.type() != fs::file_type::directory) return fail("Generated image directory is not a real directory");
  fs::remove_all(dir, error);
  if (error) return fail("Failed to clear generated image directory: " + core::system_error_text(error));
  return {};
}

}  // namespace orvane::history
