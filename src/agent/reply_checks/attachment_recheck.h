#pragma once
// Whether a selected attachment is still exactly the file that was selected:
// a plain local file is opened again (links refused) and compared with what
// the selection recorded, a note's managed asset is resolved again inside its
// folder. Shared by the answer of a run (before it accepts a reply bundle)
// and by the delivery (before it pastes one), which word the outcome each
// their own way. Opens files: the blocking pool.
#include <expected>
#include <filesystem>
#include <string>

#include "agent/reply_checks/attachment_ledger.h"

namespace orvane::agent {

struct AttachmentRecheckFailure {
  enum class Kind {
    unreadable_file,     // `detail`: why the local file could not be opened
    unresolved_asset,    // `detail`: the resolution's own text
    changed_file,        // another file, size or time now
    changed_asset,
  };
  Kind kind = Kind::changed_file;
  std::string detail{};
};

// Where the file is now and the name it goes by.
struct RecheckedAttachment {
  std::filesystem::path path;
  std::string display_name;
};

// `config_dir`: the configuration directory, which holds the notes' assets.
std::expected<RecheckedAttachment, AttachmentRecheckFailure> recheck_selected_attachment(
    const std::filesystem::path& config_dir, const ResolvedAttachment& selected);

}  // namespace orvane::agent
