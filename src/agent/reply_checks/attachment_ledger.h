#pragma once
// The files one agent run may send, kept under opaque run-scoped refs: the
// model only ever names a ref, and each ref leads back to the file exactly as
// it was when it was selected. One ledger per run, shared by its tool calls.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/files/safe_file.h"
#include "core/result.h"

namespace orvane::agent {

inline constexpr std::string_view kAttachmentLedgerUnavailable = "Attachment evidence ledger is unavailable";

// One attachment as the model sees it (keys in this order).
struct ReplyAttachment {
  std::string attachment_ref;  // "ka_" and 32 hexadecimal digits
  std::string label;           // the note's link text, or the file name
  std::string display_name;
  std::string media_type;
  std::string kind;  // "image", "video", "audio", "document" or "file"
  std::uint64_t size_bytes = 0;
  bool operator==(const ReplyAttachment&) const = default;
};

// What a ref stands for, as selected.
struct ResolvedAttachment {
  std::string attachment_ref;
  std::string source_note;  // "memory/knowledge/<name>.md"
  // "assets/..." for a file among the note's managed assets, else the
  // absolute path text of the local file.
  std::string reference;
  std::filesystem::path path;  // absolute
  std::string display_name;
  std::string media_type;
  std::string kind;
  std::uint64_t size_bytes = 0;
  std::optional<std::int64_t> modified_time;  // ns since the Unix epoch, compared for equality only
  std::optional<FileId> file_id;              // which file it was
  bool operator==(const ResolvedAttachment&) const = default;
};

using AttachmentEntries = std::map<std::string, ResolvedAttachment, std::less<>>;

// The run's refs behind one lock. A holder that leaves by an exception may
// have left the entries half changed: the ledger is then unusable for the
// rest of the run.
class AttachmentLedger {
 public:
  class Access {
   public:
    AttachmentEntries& entries() { return ledger_->entries_; }
    ~Access() {
      if (std::uncaught_exceptions() > exceptions_) ledger_->broken_ = true;
    }
    Access(Access&&) = default;

   private:
    friend class AttachmentLedger;
    Access(AttachmentLedger& ledger, std::unique_lock<std::mutex> lock)
        : ledger_(&ledger), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}
    AttachmentLedger* ledger_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  // The entries, locked while the access lives, or kAttachmentLedgerUnavailable.
  Result<Access> lock();

 private:
  std::mutex mutex_;
  AttachmentEntries entries_;  // under mutex_
  bool broken_ = false;        // under mutex_
};

// A copy of the entry of `ref` (exact match).
Result<ResolvedAttachment> lookup_attachment_ref(const AttachmentEntries& entries, std::string_view ref);

// The entries of a reply bundle's refs, in their order: one to five, none twice.
Result<std::vector<ResolvedAttachment>> resolve_reply_bundle_attachment_refs(const AttachmentEntries& entries,
                                                                             const std::vector<std::string>& refs);

}  // namespace orvane::agent
