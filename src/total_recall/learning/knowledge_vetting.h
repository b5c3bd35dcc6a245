#pragma once
// The learning agent's update of an existing knowledge note: the candidate is
// vetted in a fixed order of rules, applied through the note operations when
// it passes, and recorded in the key's candidates file. Blocking file work.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "total_recall/event.h"
#include "total_recall/learning/candidate_records.h"
#include "total_recall/learning/learning_input.h"
#include "total_recall/learning/learning_records.h"

namespace orvane::total_recall::learning {

struct KnowledgeVettingOutcome {
  TotalRecallLearningCandidate candidate;                     // with its status
  std::vector<TotalRecallLearningMemoryWrite> memory_writes;  // the note's one write when applied
  std::size_t masked = 0;                                     // secret values masked in what was written
};

// Longest learned content and longest body learning may grow a note to, in
// characters: what the note editor lets the user keep, and what the model
// can read back of a note whole.
inline constexpr std::size_t kLearnedNoteLimit = 20000;

// The body of `update_knowledge_note` for the run's `episode` (its segment id
// keys the candidates file). Evidence must name events of that episode
// only, at least one not a voice draft; what is written has its secret
// values masked (nothing but values is refused) and keeps the size bound. The write is recorded as an intent first; the
// candidates file is read before the note is written, and if saving it
// fails, the note's previous text is put back.
Result<KnowledgeVettingOutcome> vet_knowledge_candidate(const std::filesystem::path& config_dir,
                                                        const ReadEpisodeArgs& episode,
                                                        TotalRecallLearningCandidate candidate);

// Removes the applied knowledge-note candidates of `key`, keeping the order of the rest.
void drop_superseded_knowledge_candidates(std::vector<TotalRecallLearningCandidate>& candidates,
                                          std::string_view key);

}  // namespace orvane::total_recall::learning
