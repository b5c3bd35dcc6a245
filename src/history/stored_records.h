#pragma once
// The records of the live history kept as text: each record's pretty form
// exactly as transcriptions.json holds it (indented for its place in the
// file), read from the mapped file or written for a record changed since.
// Holding a hundred thousand records then costs little more than the file
// itself: the file is checked whole when it is read, each record is read
// again only when it is asked for, and the file and get_transcriptions are
// written by joining the texts.
//
// A record whose text in the file differs from what the writer would give
// (another layout, unknown keys, a missing default) is held as the writer's
// text, so every answer is the writer's, in the record's own key order.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "history/file_io.h"
#include "history/records.h"

namespace orvane::history {

// What a scan can tell of a record without reading it.
struct RecordMarks {
  bool processing = false;        // status "processing"
  bool output_available = false;  // output_summary.detail_state "available"
  bool fills_screenshots = false;  // shown with the screenshot paths of its agent run
};

struct StoredRecord {
  std::string_view text;
  std::uint64_t id_hash = 0;
  RecordMarks marks;
  std::size_t compact_size = 0;  // of its text in the compact layout
};

// transcriptions.json as written from the records, with where each record's text starts in it.
struct StoreFileText {
  std::string text;
  std::vector<std::size_t> offsets;
};

class StoredRecords {
 public:
  std::string version = std::string(kStoreVersion);

  // Reads transcriptions.json strictly, with the store reader's messages.
  static Result<StoredRecords> read(std::shared_ptr<const HeldFile> file);
  // Every record of `store`, in its order (ids repeated or not).
  static StoredRecords of(const TranscriptionStore& store);

  std::size_t size() const { return records_.size(); }
  // Some record is held as the writer gives it, not as the file has it.
  bool file_differs() const { return file_differs_; }
  const std::deque<StoredRecord>& records() const { return records_; }
  // The record with this id; of two with one id, the newer.
  std::optional<TranscriptionRecord> find(std::string_view id) const;

  // Replaces the record with its id where it stands, or puts it first.
  void put(const TranscriptionRecord& record);
  void remove(std::string_view id);
  void clear();

  // Runs `visit` over the records whose marks `wanted` accepts, newest first.
  void visit(const std::function<bool(const RecordMarks&)>& wanted,
             const std::function<void(const TranscriptionRecord&)>& visit) const;
  // The store as get_transcriptions answers it (compact); records marked
  // fills_screenshots pass through `fill` first.
  std::string compact_text(const std::function<void(TranscriptionRecord&)>& fill) const;

  StoreFileText file_text() const;
  // Serves the texts from `file`, which holds file_text() as it was written.
  void rebase(std::shared_ptr<const HeldFile> file, const std::vector<std::size_t>& offsets);

 private:
  // Sorted by hash, then age (the position counted from the oldest record).
  struct IdSlot {
    std::uint64_t hash = 0;
    std::size_t age = 0;
    auto operator<=>(const IdSlot&) const = default;
  };

  static Result<StoredRecords> read_in_order(std::shared_ptr<const HeldFile> file);
  void push_back_owned(const TranscriptionRecord& record);
  StoredRecord owned(const TranscriptionRecord& record);
  std::optional<std::size_t> position_of(std::string_view id) const;
  void index_all();

  std::deque<StoredRecord> records_;  // newest first
  std::vector<IdSlot> index_;
  std::shared_ptr<const HeldFile> file_;
  bool file_differs_ = false;
  // The texts of records changed since the file was read; shared by copies.
  std::shared_ptr<std::deque<std::string>> owned_ = std::make_shared<std::deque<std::string>>();
};

}  // namespace orvane::history
