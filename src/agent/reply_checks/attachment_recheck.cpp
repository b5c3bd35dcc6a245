/*
 * Checks that a selected attachment is still the same file before it is used, and returns its path
 * and display name. The form of the recorded reference picks the route: local files are opened and
 * compared, managed assets are looked up again in the configuration directory. Both routes share
 * same_recorded_file, and their failures tell a file that could not be reached from one that
 * changed.
 */
#include "agent/reply_checks/attachment_recheck.h"

#include "agent/attachments/attachment_types.h"
#include "agent/files/safe_file.h"
#include "memory/assets/attachment_resolution.h"

namespace orvane::agent {

namespace fs = std::filesystem;

namespace attachment_recheck {

using Kind = AttachmentRecheckFailure::Kind;

// The time and the file itself, where the selection recorded them.
bool same_recorded_file(const ResolvedAttachment& selected, const SafeFileMetadata& now) {
  // A value the selection did not record counts as matching, so with neither recorded this is
  // true.
  return (!selected.modified_time || now.modified_time_ns == *selected.modified_time) &&
         (!selected.file_id || now.file_id() == *selected.file_id);
}

std::expected<RecheckedAttachment, AttachmentRecheckFailure> recheck_local_file(const ResolvedAttachment& selected) {
  auto opened = open_file_checked(selected.path, false, 0);
  if (!opened) return std::unexpected(AttachmentRecheckFailure{Kind::unreadable_file, fmt_safe_file_error(opened.error())});
  // The size and identity come from the file just opened, not from a separate look at the path.
  if (opened->final_path() != selected.path || opened->metadata().size != selected.size_bytes ||
      !same_recorded_file(selected, opened->metadata())) {
    return std::unexpected(AttachmentRecheckFailure{Kind::changed_file});
  }
  return RecheckedAttachment{opened->final_path(), selected.display_name};
}

std::expected<RecheckedAttachment, AttachmentRecheckFailure> recheck_managed_asset(const fs::path& config_dir,
                                                                                   const ResolvedAttachment& selected) {
  auto inspected = memory::inspect_knowledge_attachment(config_dir, selected.reference);
  if (!inspected) return std::unexpected(AttachmentRecheckFailure{Kind::unresolved_asset, inspected.error()});
  const auto metadata = read_link_metadata(inspected->path);
  const bool nothing_recorded = !selected.modified_time && !selected.file_id;
  // The asset must resolve to the same path, reference, size and media type. If a time or file id
  // was recorded, unreadable metadata counts as a change; if neither was, the metadata is ignored.
  const bool same = inspected->path == selected.path &&
                    normalized_assets_reference(inspected->asset.relative_path) == selected.reference &&
                    inspected->asset.size_bytes == selected.size_bytes &&
                    inspected->asset.mime_type == selected.media_type &&
                    (nothing_recorded || (metadata && same_recorded_file(selected, *metadata)));
  if (!same) return std::unexpected(AttachmentRecheckFailure{Kind::changed_asset});
  // The name comes from the fresh lookup, whereas a local file keeps the one recorded at
  // selection.
  return RecheckedAttachment{inspected->path, inspected->asset.display_name};
}

}  // namespace attachment_recheck

std::expected<RecheckedAttachment, AttachmentRecheckFailure> recheck_selected_attachment(
    const fs::path& config_dir, const ResolvedAttachment& selected) {
  // A local file's reference is its absolute path, so a leading slash separates it from an
  // "assets/..." one.
  return selected.reference.starts_with('/') ? attachment_recheck::recheck_local_file(selected)
                                             : attachment_recheck::recheck_managed_asset(config_dir, selected);
}

}  // namespace orvane::agent
