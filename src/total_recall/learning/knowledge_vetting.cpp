#include "total_recall/learning/knowledge_vetting.h"

#include <algorithm>

#include "core/text.h"
#include "memory/storage/memory_file_lock.h"
#include "total_recall/learning/candidates_file.h"
#include "total_recall/learning/candidates_lock.h"
#include "total_recall/learning/evidence_events.h"
#include "total_recall/learning/knowledge_notes.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/memory_write_outcomes.h"

namespace orvane::total_recall::learning {

namespace knowledge_vetting {

namespace fs = std::filesystem;

constexpr std::string_view kArchivedPrefix = "[归档]";
constexpr float kLowestConfidence = 0.72f;

// The note written by an applied update, and how to put it back.
struct WrittenNote {
  fs::path path;
  std::string previous_text;
  std::string revision;  // as written: a save on top of it is never undone
};

// Runs the rules in order; the first that fails sets the status. Gives the
// note it wrote, if any, or the error that fails the whole call.
Result<std::optional<WrittenNote>> vet_and_apply(const fs::path& config_dir, TotalRecallLearningCandidate& candidate,
                                                 std::vector<TotalRecallLearningMemoryWrite>& writes) {
  const auto reject = [&](std::string_view status) -> Result<std::optional<WrittenNote>> {
    candidate.status = std::string(status);
    return std::optional<WrittenNote>{};
  };
  const auto target = candidate.target_document ? resolve_knowledge_note_target(*candidate.target_document)
                                                : std::nullopt;
  if (!target) return reject("rejected_invalid_target");
  candidate.target_document = target->uri;
  if (core::trim_white_space(target->stem).starts_with(kArchivedPrefix)) return reject("rejected_archived_target");
  if (candidate.title && !core::is_blank(*candidate.title) && core::trimmed(*candidate.title) != target->stem)
    return reject("rejected_title_mismatch");
  candidate.title = target->stem;
  auto loaded = load_knowledge_note_for_learning(config_dir, *target);
  if (!loaded) return fail(loaded.error());
  if (!*loaded) return reject("not_found");
  const LoadedKnowledgeNote& note = **loaded;
  if (candidate.evidence_ids.empty()) return reject("rejected_no_evidence");
  auto cited = load_evidence_events(config_dir, candidate.evidence_ids);
  if (!cited) return fail(cited.error());
  if (!cited->empty() && std::all_of(cited->begin(), cited->end(), is_voice_draft))
    return reject("rejected_draft_only_evidence");
  if (core::is_absent_or_blank(candidate.reason)) return reject("rejected_no_reason");
  if (!candidate.confidence || *candidate.confidence < kLowestConfidence) return reject("rejected_low_confidence");
  const std::string risk = candidate.risk.value_or("medium");
  if (risk != "low" && risk != "medium") return reject("rejected_high_risk");

  const std::string mode = candidate.claim ? core::trimmed(*candidate.claim) : std::string();
  if (mode != "append" && mode != "replace") return reject("rejected_invalid_mode");
  if (core::is_absent_or_blank(candidate.new_content)) return reject("rejected_mode_args_mismatch");
  const std::string content = core::trimmed(*candidate.new_content);
  std::string body;
  if (mode == "append") {
    auto merged = merge_knowledge_append(config_dir, note, content);
    if (!merged) return fail(merged.error());
    if (merged->section_title) candidate.section_title = merged->section_title;
    if (merged->backup_uri) candidate.backup_path = merged->backup_uri;
    if (std::holds_alternative<KnowledgeMergeDuplicate>(merged->outcome)) return reject("duplicate");
    body = std::get<KnowledgeMergeBody>(merged->outcome).body;
  } else {
    if (core::count_chars(content) < core::count_chars(note.body) / 2) return reject("rejected_too_short");
    auto backup = backup_knowledge_note(config_dir, note);
    if (!backup) return fail(backup.error());
    candidate.backup_path = std::move(*backup);
    body = content;
  }
  auto written = write_knowledge_note_body(note, note.description, body);
  if (!written) return fail(written.error());
  candidate.new_content = body;
  candidate.description = note.description;
  candidate.status = "applied";
  writes.push_back({target->uri, 1});
  return std::optional<WrittenNote>(WrittenNote{note.path, note.raw_text, std::move(*written)});
}

}  // namespace knowledge_vetting

using namespace knowledge_vetting;

void drop_superseded_knowledge_candidates(std::vector<TotalRecallLearningCandidate>& candidates,
                                          std::string_view key) {
  std::erase_if(candidates, [&](const TotalRecallLearningCandidate& candidate) {
    return candidate.type == "knowledge_note" && candidate.status == "applied" &&
           knowledge_target_key(candidate) == std::optional<std::string>(key);
  });
}

Result<KnowledgeVettingOutcome> vet_knowledge_candidate(const fs::path& config_dir, std::string_view episode_id,
                                                        TotalRecallLearningCandidate candidate) {
  candidate.type = "knowledge_note";
  candidate.episode_id = std::string(episode_id);
  const std::string stem = total_recall_file_stem(episode_id);
  const auto lock = lock_candidates_file(stem);
  // Read before the note can change, so an unreadable file changes nothing.
  auto stored = load_learning_candidates(total_recall_candidates_path(config_dir, stem));
  if (!stored) return fail(stored.error());
  KnowledgeVettingOutcome outcome;
  auto written = vet_and_apply(config_dir, candidate, outcome.memory_writes);
  if (!written) return fail(written.error());
  if (candidate.status == "applied") {
    if (const auto key = knowledge_target_key(candidate)) drop_superseded_knowledge_candidates(*stored, *key);
  }
  stored->push_back(candidate);
  if (auto saved = save_learning_candidates(config_dir, stem, std::move(*stored)); !saved) {
    // Nothing may stay written that no candidate records.
    if (*written) (void)memory::undo_memory_write((*written)->path, (*written)->revision, (*written)->previous_text);
    return fail(saved.error());
  }
  record_learning_write_history(config_dir, candidate);
  outcome.candidate = std::move(candidate);
  return outcome;
}

}  // namespace orvane::total_recall::learning
