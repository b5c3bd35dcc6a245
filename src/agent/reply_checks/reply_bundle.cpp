/*
 * Checks a bundle from the cheapest test to the dearest: the directory, the text and the count
 * come first, and files are opened only when those pass. The first failure ends the check with its
 * message, so no partly checked bundle leaves here. The result carries the path and name that the
 * recheck gave, not those stored in the bundle, and a body built from the run's final text.
 */
#include "agent/reply_checks/reply_bundle.h"

#include <algorithm>

#include <fmt/format.h>

#include "agent/attachments/attachment_limits.h"
#include "agent/reply_checks/attachment_recheck.h"
#include "agent/reply_checks/reply_text.h"
#include "core/text.h"

namespace orvane::agent {

namespace fs = std::filesystem;

namespace reply_bundle {

std::string failure_text(const AttachmentRecheckFailure& failure) {
  using Kind = AttachmentRecheckFailure::Kind;
  switch (failure.kind) {
    case Kind::unreadable_file: return "Failed to revalidate attachment path: " + failure.detail;
    case Kind::unresolved_asset: return failure.detail;
    case Kind::changed_file: return "Attachment path changed after Agent selection";
    case Kind::changed_asset: return "Knowledge attachment changed after Agent selection";
  }
  return failure.detail;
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
    auto rechecked = recheck_selected_attachment(*config_dir, selected);
    if (!rechecked) return fail(reply_bundle::failure_text(rechecked.error()));
    // The rechecked paths are compared, so two selections that lead to the same path are caught
    // even if they were recorded differently.
    const bool repeated = std::ranges::any_of(validated.attachments, [&](const DeliveryAttachment& earlier) {
      return earlier.path.native() == rechecked->path.native();
    });
    if (repeated) return fail("ReplyBundle contains the same attachment more than once");
    validated.attachments.push_back({std::move(rechecked->path), std::move(rechecked->display_name)});
  }
  // Without a wrapping fence the final text is kept as it is, outer white space included.
  validated.body = unwrap_code_fence(final_text).value_or(std::string(final_text));
  // A blank body passes, since at least one file is there to paste. The unwrapped body is tested,
  // so a fence cannot hide a report.
  if (!core::is_blank(validated.body) && looks_like_agent_status_report(validated.body)) {
    return fail("ReplyBundle body looks like an Agent status report");
  }
  return validated;
}

}  // namespace orvane::agent
