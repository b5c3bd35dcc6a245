#pragma once
// What the user sees of learning's memory writes: a history line per applied
// candidate, the run's count of writes per target and its last step.
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "total_recall/learning/candidate_records.h"
#include "total_recall/learning/learning_records.h"

namespace orvane::total_recall::learning {

inline constexpr std::string_view kDictionaryTarget = "memory://dictionary.md";
inline constexpr std::string_view kKnowledgeTarget = "memory://knowledge/";

// The trimmed text, ending in a sentence mark ("。" added when it has none).
std::string ensure_sentence_end(std::string_view text);

// One learning-history line for an applied candidate; a failed append is
// logged and otherwise ignored. Blocking.
void record_learning_write_history(const std::filesystem::path& config_dir,
                                   const TotalRecallLearningCandidate& candidate);
// The same, unless the history already holds that line (a write settled at
// start-up may have recorded it before the process stopped).
void record_learning_write_history_once(const std::filesystem::path& config_dir,
                                        const TotalRecallLearningCandidate& candidate);

// What learning itself added to the dictionary, as its history lines name
// the rules: their match forms (dictionary_match_form). None when the
// history cannot be read. Blocking.
std::unordered_set<std::string> learned_dictionary_match_forms(const std::filesystem::path& config_dir);

// Applied dictionary writes, then applied knowledge-note writes; none when zero.
std::vector<TotalRecallLearningMemoryWrite> tally_memory_writes(
    const std::vector<TotalRecallLearningCandidate>& candidates);

// The "memory_signal_engine" step: completed with the count, or skipped.
void summarize_memory_writes(std::vector<TotalRecallLearningStep>& steps,
                             const std::vector<TotalRecallLearningMemoryWrite>& writes);

// The `memory_writes` of a tool result: {target, count} per write, in order.
nlohmann::json memory_write_tally_to_json(const std::vector<TotalRecallLearningMemoryWrite>& writes);

}  // namespace orvane::total_recall::learning
