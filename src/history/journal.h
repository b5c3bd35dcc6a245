#pragma once
// The history's append journal, transcriptions.journal beside
// transcriptions.json: every change since the file was last rewritten, one
// line each, so that saving a dictation costs its own record and not the
// whole file.
//
//   orvane-history-journal 1        first line
//   P {"id":...}                    put: replace the record with this id where it stands, or insert it first
//   D "id"                          delete the record with this id
//   C                               clear: no records
//
// Replaying the journal over the file it started from gives the history;
// replaying it again over its own result changes nothing (a put of a present
// record replaces it in place, a delete of an absent one does nothing), so a
// journal left behind by an interrupted rewrite is harmless. A last line
// without its newline was cut short before it was synced and is dropped.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/store/data_folder_files.h"
#include "core/result.h"
#include "history/records.h"

namespace orvane::history {

inline constexpr std::string_view kJournalFile = config::kHistoryJournalFile;
inline constexpr std::string_view kJournalHeader = "orvane-history-journal 1\n";

struct StoreChange {
  enum class Kind : char { put = 'P', remove = 'D', clear = 'C' };
  Kind kind = Kind::clear;
  TranscriptionRecord record;  // put
  std::string id;              // remove

  static StoreChange put(TranscriptionRecord record);
  static StoreChange remove(std::string id);
  static StoreChange clear();
};

// The journal lines of `changes`, each ending in a newline.
std::string encode_changes(const std::vector<StoreChange>& changes);

struct JournalContents {
  std::vector<StoreChange> changes;
  std::size_t intact_bytes = 0;  // the header and every whole line; a torn last line lies beyond
};

// Fails on a missing or unknown header and on any whole line that does not read.
Result<JournalContents> decode_journal(std::string_view bytes);

}  // namespace orvane::history
