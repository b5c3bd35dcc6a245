/*
 * Turns the refs a model names back into the files recorded for the run, and defines the JSON
 * fields of the attachment it sees. Callers take the ledger's lock, then pass the entries it
 * guards to the lookup functions, which do no locking themselves. Results are copies, so they stay
 * usable once the lock is released.
 */
#include "agent/reply_checks/attachment_ledger.h"

#include <algorithm>

#include <fmt/format.h>

#include "agent/attachments/attachment_limits.h"
#include "agent/reply_checks/reply_attachment_json.h"
#include "json/record.h"

namespace orvane::json {

template <>
struct RecordTraits<agent::ReplyAttachment> {
  using T = agent::ReplyAttachment;
  static constexpr std::string_view name = "ReplyAttachment";
  static constexpr auto fields = std::tuple{field("attachment_ref", &T::attachment_ref),
                                            field("label", &T::label),
                                            field("display_name", &T::display_name),
                                            field("media_type", &T::media_type),
                                            field("kind", &T::kind),
                                            field("size_bytes", &T::size_bytes)};
};
// Instantiates the codec here; it has to follow the specialisation above, which supplies its
// fields.
template struct RecordCodec<agent::ReplyAttachment>;

}  // namespace orvane::json

namespace orvane::agent {

Result<AttachmentLedger::Access> AttachmentLedger::lock() {
  // `broken_` is read only once the mutex is held. The mutex is not recursive, so a thread that
  // still holds an Access must not call lock() again.
  std::unique_lock hold(mutex_);
  if (broken_) return fail(std::string(kAttachmentLedgerUnavailable));
  return Access(*this, std::move(hold));
}

Result<ResolvedAttachment> lookup_attachment_ref(const AttachmentEntries& entries, std::string_view ref) {
  const auto found = entries.find(ref);
  if (found == entries.end()) {
    return fail("Unknown or expired attachment_ref. Use only a ref prepared or returned in this run.");
  }
  return found->second;
}

// All or nothing: the first unknown or repeated ref fails the whole bundle.
Result<std::vector<ResolvedAttachment>> resolve_reply_bundle_attachment_refs(const AttachmentEntries& entries,
                                                                             const std::vector<std::string>& refs) {
  if (refs.empty()) return fail("reply_bundle requires at least one attachment_ref");
  if (refs.size() > kMaxReplyAttachments) {
    return fail(fmt::format("reply_bundle supports at most {} attachments", kMaxReplyAttachments));
  }
  std::vector<ResolvedAttachment> resolved;
  for (auto ref = refs.begin(); ref != refs.end(); ++ref) {
    // Searches only the refs before this one, so a hit means a repeat. The cap above keeps this
    // quadratic scan short.
    if (std::find(refs.begin(), ref, *ref) != ref) return fail("reply_bundle contains a duplicate attachment_ref");
    auto entry = lookup_attachment_ref(entries, *ref);
    if (!entry) return fail(entry.error());
    resolved.push_back(std::move(*entry));
  }
  return resolved;
}

}  // namespace orvane::agent
