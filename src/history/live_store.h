#pragma once
// The history as it stands, served from memory: transcriptions.json as last
// written plus the changes journaled since (history/journal.h), read once per
// configuration folder and read again only when either file changed under
// it (another process, a restored backup, a test).
//
// A change is appended to the journal and synced before it counts, so saving
// a dictation costs one short write and one sync whatever the history's
// length. transcriptions.json is rewritten whole, in the same format as
// ever, when the journal has grown to the file's size, when there is no file
// yet, at start-up, which leaves no journal behind, and by the fold of
// history/journal_fold.h once the history is idle and at a clean exit.
//
// Any thread; file work blocks, so callers run on the blocking pool or the
// setup thread. Changes are made by holders of history_store_lock() only;
// readers take no lock and see the history before or after a change.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "history/journal.h"
#include "history/records.h"
#include "history/stored_records.h"

namespace orvane::history {

struct LiveHistory {
  StoredRecords records;  // newest first, as in the file
  bool stored = false;    // transcriptions.json exists
};

// Runs `reader` over the history as it stands. A missing file is the empty
// history; any other failure to read ("Failed to read transcriptions: ...",
// "Failed to parse transcriptions: ...") is returned and blocks changes.
Result<void> read_history(const std::filesystem::path& config_dir,
                          const std::function<void(const LiveHistory&)>& reader);

// A copy of the record with this id, if stored.
Result<std::optional<TranscriptionRecord>> find_history_record(const std::filesystem::path& config_dir,
                                                               std::string_view id);

// The same, where the record must exist: "Transcriptions file not found"
// when there is no history at all, "Record not found: <id>" otherwise.
Result<TranscriptionRecord> existing_history_record(const std::filesystem::path& config_dir, std::string_view id);

// Journals `changes` (synced) and applies them. Callers hold history_store_lock().
Result<void> change_history(const std::filesystem::path& config_dir, std::vector<StoreChange> changes);

// Replaces the whole history: transcriptions.json is written and the journal
// dropped. Callers hold history_store_lock().
Result<void> replace_history(const std::filesystem::path& config_dir, const TranscriptionStore& store);

// Folds the journal, if there is one, into transcriptions.json and removes
// it; a file not in the writer's layout is rewritten in it, so that the next
// start reads it fast. Callers hold history_store_lock().
Result<void> compact_history_journal(const std::filesystem::path& config_dir);

// Folds the journal into transcriptions.json when there is one; true when it
// did. Callers hold history_store_lock().
Result<bool> fold_history_journal(const std::filesystem::path& config_dir);

// Called after each change that went into the journal rather than the file.
// It runs under the store's lock, so it must only signal. One listener for
// the process; an empty function removes it.
void set_journal_listener(std::function<void()> listener);

}  // namespace orvane::history
