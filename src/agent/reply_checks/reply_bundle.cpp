#include "agent/reply_checks/reply_bundle.h"

#include <algorithm>

#include <fmt/format.h>

#include "agent/attachments/attachment_limits.h"
#include "agent/attachments/attachment_types.h"
#include "agent/files/safe_file.h"
#include "agent/reply_checks/reply_text.h"
#include "core/text.h"
#include "memory/assets/attachment_resolution.h"

namespace orvane::agent {

namespace fs = std::filesystem;

namespace reply_bundle {

// The time and the file itself, where the selection recorded them.
bool same_recorded_file(const ResolvedAttachment& selected, const SafeFileMetadata& now) {
  return (!selected.modified_time || now.modified_time_ns == *selected.modified_time) &&
         (!selected.file_id || now.file_id() == *selected.file_id);
}

// A plain local file: opened again as at selection.
Result<DeliveryAttachment> recheck_local_file(const ResolvedAttachment& selected) {
  auto opened = open_file_checked(selected.path, false, 0);
  if (!opened) return fail("Failed to revalidate attachment path: " + fmt_safe_file_error(opened.error()));
  if (opened->final_path() != selected.path || opened->metadata().size != selected.size_bytes ||
      !same_recorded_file(selected, opened->metadata())) {
    return fail("Attachment path changed after Agent selection");
  }
  return DeliveryAttachment{opened->final_path(), selected.display_name};
}

// A managed asset: resolved again inside the assets folder.
Result<DeliveryAttachment> recheck_managed_asset(const fs::path& config_dir, const ResolvedAttachment& selected) {
  auto inspected = memory::inspect_knowledge_attachment(config_dir, selected.reference);
  if (!inspected) return fail(inspected.error());
  const auto metadata = read_link_metadata(inspected->path);
  const bool nothing_recorded = !selected.modified_time && !selected.file_id;
  const bool same = inspected->path == selected.path &&
                    normalized_assets_reference(inspected->asset.relative_path) == selected.reference &&
                    inspected->asset.size_bytes == selected.size_bytes &&
                    inspected->asset.mime_type == selected.media_type &&
                    (nothing_recorded || (metadata && same_recorded_file(selected, *metadata)));
  if (!same) return fail("Knowledge attachment changed after Agent selection");
  return DeliveryAttachment{inspected->path, inspected->asset.display_name};
}

}  // namespace reply_bundle

Result<ValidatedReplyBundle> validate_reply_bundle(const Result<fs::path>& config_dir, std::string_view final_text,
                                                   const ReplyBundle& bundle) {
  if (!config_dir) return fail(config_dir.error());
  if (bundle.text != final_text) return fail("ReplyBundle text differs from the Agent terminal text");
  if (bundle.attachments.empty()) return fail("ReplyBundle must contain at least one attachment");
  if (bundle.attachments.size() > kMaxReplyAttachments) {
    return fail(fmt::format("ReplyBundle supports at most {} attachments", kMaxReplyAttachments));
  }
  ValidatedReplyBundle validated;
  for (const ResolvedAttachment& selected : bundle.attachments) {
    auto delivery = selected.reference.starts_with('/') ? reply_bundle::recheck_local_file(selected)
                                                        : reply_bundle::recheck_managed_asset(*config_dir, selected);
    if (!delivery) return fail(delivery.error());
    const bool repeated = std::ranges::any_of(validated.attachments, [&](const DeliveryAttachment& earlier) {
      return earlier.path.native() == delivery->path.native();
    });
    if (repeated) return fail("ReplyBundle contains the same attachment more than once");
    validated.attachments.push_back(std::move(*delivery));
  }
  validated.body = unwrap_code_fence(final_text).value_or(std::string(final_text));
  if (!core::is_blank(validated.body) && looks_like_agent_status_report(validated.body)) {
    return fail("ReplyBundle body looks like an Agent status report");
  }
  return validated;
}

}  // namespace orvane::agent
