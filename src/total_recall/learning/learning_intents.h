#pragma once
// A memory write of learning recorded before it is made, so that a process
// stopped between the write and its records leaves nothing the user cannot
// see: the intent names the memory file, what marks the write as landed, and
// the candidates file and history lines it then gets. At start-up each
// intent left behind is settled: recorded when its write landed, dropped
// when it did not. Blocking file work.
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "total_recall/learning/candidate_records.h"

namespace orvane::total_recall::learning {

struct LearningWriteIntent {
  std::string kind;         // "dictionary" or "knowledge_note"
  std::string memory_path;  // under the configuration directory: "memory/dictionary.md", "memory/knowledge/<stem>.md"
  // Landed when the file holds each mark: a dictionary rule's entry key, or
  // a text of the note's new body.
  std::vector<std::string> marks;
  std::string stem;                                      // of the candidates file
  std::vector<TotalRecallLearningCandidate> candidates;  // the candidates file once the write is recorded
};

// A recorded intent; dropping it (once the write is recorded or undone) removes its file.
class PendingLearningWrite {
 public:
  PendingLearningWrite() = default;
  explicit PendingLearningWrite(std::filesystem::path path) : path_(std::move(path)) {}
  void drop();

 private:
  std::filesystem::path path_;
};

// Saved (atomically) before the memory file is touched.
Result<PendingLearningWrite> record_learning_write_intent(const std::filesystem::path& config_dir,
                                                          const LearningWriteIntent& intent);

// Whether the memory file now holds the intent's write.
bool learning_write_landed(const std::filesystem::path& config_dir, const LearningWriteIntent& intent);

// The start-up pass, before any run can start: every intent left behind is
// settled. How many were recorded; the error only when the folder cannot be listed.
Result<std::size_t> settle_learning_write_intents(const std::filesystem::path& config_dir);

}  // namespace orvane::total_recall::learning
