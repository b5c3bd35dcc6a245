#pragma once
// A key's candidates file (memory/.total-recall/agent/candidates/<stem>.json):
// load with its rules, whole-file save, the supersede of earlier applied
// candidates, and the lookup of another key's file by shared evidence.
// Blocking; changes are load, change, save, and their callers keep them apart.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "total_recall/learning/candidate_records.h"

namespace orvane::total_recall::learning {

// Only "dictionary" and "knowledge_note" candidates, a blank status read as
// "reinforcing", and of the applied knowledge-note candidates of one target
// key only the last. Empty when there is no file. A file that is not UTF-8
// or not a candidates file is set aside ("<name>.damaged") with a warning and
// read as empty; a file that cannot be read at all fails.
Result<std::vector<TotalRecallLearningCandidate>> load_learning_candidates(const std::filesystem::path& path);

// Writes the episode's candidates file, every text field masked (mask_kept_fields).
Result<void> save_learning_candidates(const std::filesystem::path& config_dir, std::string_view stem,
                                      std::vector<TotalRecallLearningCandidate> candidates);

// At the start of a run: marks the candidates that earlier runs applied
// "superseded" and keeps the file bounded across relearns. Only what was
// written stays: the rejected and duplicate outcomes of earlier runs go, of
// the superseded knowledge-note candidates of one target key only the last
// stays, and a superseded candidate keeps what the learning detail shows
// (the rules a dictionary candidate added, the note and section of a
// knowledge-note one) but no copy of the dictionary or the note's body, so
// whatever headings the runs chose, each relearn adds only a line or two of
// names. A file with nothing to change is left as it is, byte for byte.
Result<void> supersede_applied_candidates(const std::filesystem::path& config_dir, std::string_view stem);

// Appends `candidate` as the file keeps it, the model's fields bounded
// (bound_kept_fields). A refused one (any outcome but "applied" and
// "duplicate") keeps its outcome, its evidence ids, its risk, target and
// title and the length of its content in `content_chars`, but none of the
// texts the model proposed.
void append_stored_candidate(std::vector<TotalRecallLearningCandidate>& stored,
                             const TotalRecallLearningCandidate& candidate);

// The target key an applied knowledge-note update replaces by: the trimmed
// target document, "::", and the first non-blank of section title, title and target document.
std::optional<std::string> knowledge_target_key(const TotalRecallLearningCandidate& candidate);

// More matching evidence wins; on a tie the stem that sorts first bytewise.
bool is_better_candidates_match(std::size_t count, std::string_view stem, std::size_t best_count,
                                std::string_view best_stem);

// Another key's candidates file whose evidence cites the most of `event_ids`
// (every occurrence counts); never `own_stem`, nothing without event ids.
Result<std::optional<std::string>> find_related_candidates_stem(const std::filesystem::path& config_dir,
                                                                const std::vector<std::string>& event_ids,
                                                                std::string_view own_stem);

}  // namespace orvane::total_recall::learning
