#include "total_recall/learning/knowledge_vetting.h"

#include <algorithm>

#include "core/text.h"
#include "memory/storage/memory_file_lock.h"
#include "total_recall/learning/candidate_bounds.h"
#include "total_recall/learning/candidates_file.h"
#include "total_recall/learning/candidates_lock.h"
#include "total_recall/learning/sensitive_text.h"
#include "total_recall/learning/evidence_events.h"
#include "total_recall/learning/knowledge_notes.h"
#include "total_recall/learning/learning_intents.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/memory_write_outcomes.h"

namespace orvane::total_recall::learning {

namespace knowledge_vetting {

namespace fs = std::filesystem;

constexpr std::string_view kArchivedPrefix = "[归档]";
constexpr float kLowestConfidence = 0.72f;

// An update that passed every rule: the note, its new body and what marks it as written.
struct PlannedWrite {
  LoadedKnowledgeNote note;
  std::string body{};
  std::string mark{};     // the fragment (append) or the whole body (replace)
  bool backup = false;    // a section replaced or the body rewritten
  std::size_t masked = 0; // values masked in the content and the reason
};

// Runs the rules in order; the first that fails sets the status. Gives the
// write that passed, if any, or the error that fails the whole call.
Result<std::optional<PlannedWrite>> vet(const fs::path& config_dir, const ReadEpisodeArgs& episode,
                                        TotalRecallLearningCandidate& candidate) {
  const auto reject = [&](std::string_view status) -> Result<std::optional<PlannedWrite>> {
    candidate.status = std::string(status);
    return std::optional<PlannedWrite>{};
  };
  if (exceeds_candidate_bounds(candidate)) return reject("rejected_too_long");
  const auto target = candidate.target_document ? resolve_knowledge_note_target(*candidate.target_document)
                                                : std::nullopt;
  if (!target || !knowledge_note_stays_inside(config_dir, *target)) return reject("rejected_invalid_target");
  candidate.target_document = target->uri;
  if (core::trim_white_space(target->stem).starts_with(kArchivedPrefix)) return reject("rejected_archived_target");
  if (candidate.title && !core::is_blank(*candidate.title) && core::trimmed(*candidate.title) != target->stem)
    return reject("rejected_title_mismatch");
  candidate.title = target->stem;
  auto loaded = load_knowledge_note_for_learning(config_dir, *target);
  if (!loaded) return fail(loaded.error());
  if (!*loaded) return reject("not_found");
  LoadedKnowledgeNote& note = **loaded;
  if (candidate.evidence_ids.empty()) return reject("rejected_no_evidence");
  auto cited = load_episode_evidence(config_dir, episode, candidate.evidence_ids);
  if (!cited) return fail(cited.error());
  // An id that names no event of this run's episode is made up or another's.
  if (!cites_only(*cited, candidate.evidence_ids)) return reject("rejected_foreign_evidence");
  if (std::all_of(cited->begin(), cited->end(), is_voice_draft)) return reject("rejected_draft_only_evidence");
  if (core::is_absent_or_blank(candidate.reason)) return reject("rejected_no_reason");
  if (!candidate.confidence || *candidate.confidence < kLowestConfidence) return reject("rejected_low_confidence");
  const std::string risk = candidate.risk.value_or("medium");
  if (risk != "low" && risk != "medium") return reject("rejected_high_risk");

  const std::string mode = candidate.claim ? core::trimmed(*candidate.claim) : std::string();
  if (mode != "append" && mode != "replace") return reject("rejected_invalid_mode");
  if (core::is_absent_or_blank(candidate.new_content)) return reject("rejected_mode_args_mismatch");
  if (core::count_chars(core::trim_white_space(*candidate.new_content)) > kLearnedNoteLimit)
    return reject("rejected_too_long");
  // Values are masked and the rest learned; what is nothing but values is refused.
  const MaskedText masked = masked_secret_values(core::trim_white_space(*candidate.new_content));
  if (holds_nothing_but_marks(masked.text)) return reject("rejected_sensitive_content");
  MaskedText reason = masked_secret_values(*candidate.reason);
  candidate.reason = std::move(reason.text);
  const std::string& content = masked.text;
  PlannedWrite write{.note = std::move(note), .mark = content, .masked = masked.masked + reason.masked};
  // The model read the note with numbered marks: each is the user's value again.
  auto restored = with_hidden_values_restored(content, write.note.body);
  if (!restored) {
    candidate.reason = restored.error();
    return reject("rejected_unknown_mark");
  }
  if (mode == "append") {
    KnowledgeMerge merged = merge_knowledge_append(write.note, *restored);
    if (merged.section_title) candidate.section_title = merged.section_title;
    if (std::holds_alternative<KnowledgeMergeDuplicate>(merged.outcome)) return reject("duplicate");
    write.body = std::move(std::get<KnowledgeMergeBody>(merged.outcome).body);
    write.backup = merged.replaces_section;
  } else {
    if (core::count_chars(content) < core::count_chars(write.note.body) / 2) return reject("rejected_too_short");
    write.body = std::move(*restored);
    write.backup = true;
  }
  // A value the user keeps in the note is never lost to a rewrite of its line.
  if (const auto dropped = dropped_hidden_values(write.body, write.note.body); !dropped.empty()) {
    candidate.reason = dropped_values_refusal(dropped);
    return reject("rejected_drops_hidden_value");
  }
  if (!body_keeps_front_matter(write.note, write.body)) return reject("rejected_front_matter");
  // Learning may keep a long note of the user's, but never grow one past the bound.
  const std::size_t length = core::count_chars(write.body);
  if (length > kLearnedNoteLimit && length > core::count_chars(write.note.body)) return reject("rejected_too_long");
  return std::optional<PlannedWrite>(std::move(write));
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

Result<KnowledgeVettingOutcome> vet_knowledge_candidate(const fs::path& config_dir, const ReadEpisodeArgs& episode,
                                                        TotalRecallLearningCandidate candidate) {
  candidate.type = "knowledge_note";
  candidate.episode_id = episode.segment_id;
  const std::string stem = total_recall_file_stem(episode.segment_id);
  const auto lock = lock_candidates_file(stem);
  // Read before the note can change, so an unreadable file changes nothing.
  auto stored = load_learning_candidates(total_recall_candidates_path(config_dir, stem));
  if (!stored) return fail(stored.error());
  KnowledgeVettingOutcome outcome;
  auto planned = vet(config_dir, episode, candidate);
  if (!planned) return fail(planned.error());
  PendingLearningWrite pending;
  std::string written_revision;  // a save on top of it is never undone
  if (*planned) {
    PlannedWrite& write = **planned;
    if (write.backup) {
      auto backup = backup_knowledge_note(config_dir, write.note);
      if (!backup) return fail(backup.error());
      candidate.backup_path = std::move(*backup);
    }
    candidate.new_content = write.body;
    candidate.description = write.note.description;
    candidate.status = "applied";
    if (const auto key = knowledge_target_key(candidate)) drop_superseded_knowledge_candidates(*stored, *key);
    append_stored_candidate(*stored, candidate);
    // Recorded before the note changes: a stop in between is settled at the next start.
    auto recorded = record_learning_write_intent(
        config_dir, {"knowledge_note", write.note.target.relative_path, {write.mark}, stem, *stored});
    if (!recorded) return fail(recorded.error());
    pending = std::move(*recorded);
    auto written = write_knowledge_note_body(write.note, write.note.description, write.body);
    if (!written) {
      pending.drop();
      return fail(written.error());
    }
    written_revision = std::move(*written);
    outcome.memory_writes.push_back({write.note.target.uri, 1});
    outcome.masked = write.masked;
  } else {
    append_stored_candidate(*stored, candidate);
  }
  if (auto saved = save_learning_candidates(config_dir, stem, std::move(*stored)); !saved) {
    // Nothing may stay written that no candidate records.
    if (*planned) (void)memory::undo_memory_write((*planned)->note.path, written_revision, (*planned)->note.raw_text);
    pending.drop();
    return fail(saved.error());
  }
  record_learning_write_history(config_dir, candidate);
  pending.drop();
  outcome.candidate = std::move(candidate);
  return outcome;
}

}  // namespace orvane::total_recall::learning
