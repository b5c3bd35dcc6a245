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
#include "total_recall/learning/learning_records.h"

namespace orvane::total_recall::learning {

struct KnowledgeVettingOutcome {
  TotalRecallLearningCandidate candidate;                     // with its status
  std::vector<TotalRecallLearningMemoryWrite> memory_writes;  // the note's one write when applied
};

// The body of `update_knowledge_note`. The candidates file is read before the
// note is written; if saving it fails, the note's previous text is put back.
Result<KnowledgeVettingOutcome> vet_knowledge_candidate(const std::filesystem::path& config_dir,
                                                        std::string_view episode_id,
                                                        TotalRecallLearningCandidate candidate);

// Removes the applied knowledge-note candidates of `key`, keeping the order of the rest.
void drop_superseded_knowledge_candidates(std::vector<TotalRecallLearningCandidate>& candidates,
                                          std::string_view key);

}  // namespace orvane::total_recall::learning
