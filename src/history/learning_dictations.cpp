/*
 * Copies six fields of the visited history records into plain learning records, and sorts a
 * failure into parse or read by its message. The copying runs inside read_history's callback,
 * under the live store's lock, so it must not call back into the store.
 */
#include "history/learning_dictations.h"

#include "history/live_store.h"

namespace orvane::history {

total_recall::learning::DictationHistory read_dictations_for_learning(const std::filesystem::path& config_dir) {
  using total_recall::learning::DictationHistoryError;
  std::vector<total_recall::learning::DictationRecord> records;
  auto read = read_history(config_dir, [&](const LiveHistory& history) {
    records.reserve(history.records.size());
    history.records.visit([](const RecordMarks&) { return true; },
                          [&](const TranscriptionRecord& record) {
                            records.push_back({record.id, record.text, record.status, record.record_type,
                                               record.timestamp, record.ai_duration_ms});
                          });
  });
  // Rewording the live store's parse messages would make them count as read failures here.
  if (!read) {
    // The file's and the journal's parse failures both begin so.
    const auto kind = read.error().starts_with("Failed to parse") ? DictationHistoryError::Kind::parse
                                                                   : DictationHistoryError::Kind::read;
    return std::unexpected(DictationHistoryError{kind, std::move(read.error())});
  }
  return records;
}

}  // namespace orvane::history
