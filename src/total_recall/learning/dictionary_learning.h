#pragma once
// The learning agent's dictionary proposals: each candidate is vetted against
// its own text, the dictionary and the events it cites, and the accepted
// rules are added to "memory/dictionary.md" in one write at the end of the
// call, after one backup of the file as read. Blocking file work.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/result.h"
#include "total_recall/event.h"
#include "total_recall/learning/candidate_records.h"
#include "total_recall/learning/dictionary_rules.h"
#include "total_recall/learning/learning_input.h"
#include "total_recall/learning/learning_records.h"

namespace orvane::total_recall::learning {

struct DictionaryLearningOutcome {
  std::vector<TotalRecallLearningCandidate> candidates;  // vetted, in the order given
  std::vector<TotalRecallLearningMemoryWrite> memory_writes;  // empty or one
};

// Most rules one call may add: a handful is what one episode teaches, and
// each candidate of the call keeps the whole dictionary text.
inline constexpr std::size_t kMaxLearnedRulesPerCall = 20;

// The body of `learn_dictionary` for the run's `episode` (its segment id keys
// the candidates file; cited ids must be its events): vets and applies,
// records the write as an intent, writes the dictionary (failing with
// MEMORY_REVISION_CONFLICT, and writing nothing, when it changed since it
// was read), stores the candidates in the key's file and records the
// history. A failure leaves the dictionary and the candidates file as they were.
Result<DictionaryLearningOutcome> apply_learn_dictionary_ops(const std::filesystem::path& config_dir,
                                                             const ReadEpisodeArgs& episode,
                                                             std::vector<TotalRecallLearningCandidate> candidates);

// The dictionary text of a call as the candidates change it, nothing written yet.
struct DictionaryChange {
  std::string original;                 // the file as read ("" when missing)
  std::vector<DictionaryRule> added;    // in the order the candidates added them
  std::string text;                     // `original` with `added` in today's section
  // What learning wrote before (learned_dictionary_match_forms): of these
  // lines, one that holds a secret's value goes.
  std::unordered_set<std::string> learned{};
};

// A call's vetted candidates before anything is written; holds the lock of
// the key's candidates file until it is committed or dropped.
struct DictionaryLearningPlan {
  std::string stem;
  std::unique_lock<std::mutex> lock;
  std::vector<TotalRecallLearningCandidate> stored;      // the candidates file as read
  std::vector<TotalRecallLearningCandidate> candidates;  // this call's, vetted
  DictionaryChange change;
  std::optional<std::string> revision;  // of the dictionary as read; absent: no file
  std::string bytes;                    // the dictionary file as it stood, to put back
};

// apply_learn_dictionary_ops in its two steps: read and vet, then write.
Result<DictionaryLearningPlan> prepare_dictionary_learning(const std::filesystem::path& config_dir,
                                                           const ReadEpisodeArgs& episode,
                                                           std::vector<TotalRecallLearningCandidate> candidates);
Result<DictionaryLearningOutcome> commit_dictionary_learning(const std::filesystem::path& config_dir,
                                                             DictionaryLearningPlan plan);

// Vets every candidate in order against `events` (the events of the run's
// episode they cite; an id not among them rejects its candidate) and sets
// its status and fields; the accepted rules land in `change`.
void vet_and_apply_dictionary_candidates(std::vector<TotalRecallLearningCandidate>& candidates,
                                         const std::vector<TotalRecallEvent>& events, std::string_view today,
                                         DictionaryChange& change);

// Nothing when the cited events hold a voice draft and a later final text
// of the same conversation; otherwise the rejection status.
std::optional<std::string> check_correction_evidence(const std::vector<TotalRecallEvent>& events,
                                                     const std::vector<std::string>& evidence_ids);
bool is_dictionary_target(std::string_view term, std::string_view claim, const std::optional<std::string>& reason);
bool has_correction_cue(std::string_view text);
bool has_distinctive_form(std::string_view text);
// The rules' display texts joined with "、"; nothing for none.
std::optional<std::string> summarize_dictionary_entries(const std::vector<DictionaryRule>& rules);
std::unordered_set<std::string> collect_entry_keys(const std::vector<DatedDictionaryRule>& rules);

}  // namespace orvane::total_recall::learning
