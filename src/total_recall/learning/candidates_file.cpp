#include "total_recall/learning/candidates_file.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>

#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "json/read_write.h"
#include "log/log.h"
#include "total_recall/learning/candidate_bounds.h"
#include "total_recall/learning/learning_file_io.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/learning_records_json.h"
#include "total_recall/learning/log_target.h"

namespace orvane::total_recall::learning {

namespace fs = std::filesystem;

namespace candidates_file {

bool is_known_type(std::string_view type) { return type == "dictionary" || type == "knowledge_note"; }

std::string_view trimmed_or_empty(const std::optional<std::string>& text) {
  return text ? core::trim_white_space(*text) : std::string_view{};
}

// Walks from the last candidate so that the last applied one of each key stays.
void drop_repeated_applied_knowledge(std::vector<TotalRecallLearningCandidate>& candidates) {
  std::unordered_set<std::string> seen;
  std::vector<bool> dropped(candidates.size(), false);
  for (std::size_t i = candidates.size(); i-- > 0;) {
    const TotalRecallLearningCandidate& candidate = candidates[i];
    if (candidate.type != "knowledge_note" || candidate.status != "applied") continue;
    auto key = knowledge_target_key(candidate);
    if (key && !seen.insert(std::move(*key)).second) dropped[i] = true;
  }
  std::size_t i = 0;
  std::erase_if(candidates, [&](const TotalRecallLearningCandidate&) { return dropped[i++]; });
}

// Moves a file that cannot be read as candidates out of the way, unless a
// save replaced it since it was read: it would fail every later run, relearn
// and detail of its episode. One set-aside copy per episode is kept.
void set_aside_damaged(const fs::path& path, std::string_view bytes, std::string_view problem) {
  auto now = core::read_file_bytes(path);
  if (!now || *now != bytes) return;
  fs::path aside = path;
  aside += ".damaged";
  std::error_code error;
  fs::rename(path, aside, error);
  if (error) {
    log::warn(kLogTarget, "[TotalRecall] Failed to set aside damaged candidates file {}: {}", path.string(),
              core::system_error_text(error));
    return;
  }
  log::warn(kLogTarget, "[TotalRecall] Set aside damaged candidates file {} ({}); learning goes on without it",
            path.string(), problem);
}

}  // namespace candidates_file

void append_stored_candidate(std::vector<TotalRecallLearningCandidate>& stored,
                             const TotalRecallLearningCandidate& candidate) {
  TotalRecallLearningCandidate& kept = stored.emplace_back(candidate);
  bound_kept_fields(kept);
  if (candidate.status == "applied" || candidate.status == "duplicate") return;
  using C = TotalRecallLearningCandidate;
  if (kept.new_content) kept.content_chars = core::count_chars(*kept.new_content);
  for (auto field : {&C::subject, &C::claim, &C::normalized_value, &C::reason, &C::new_content, &C::section_title,
                     &C::description, &C::backup_path}) {
    (kept.*field).reset();
  }
}

std::optional<std::string> knowledge_target_key(const TotalRecallLearningCandidate& candidate) {
  const std::string_view document = candidates_file::trimmed_or_empty(candidate.target_document);
  if (document.empty()) return std::nullopt;
  std::string_view part = candidates_file::trimmed_or_empty(candidate.section_title);
  if (part.empty()) part = candidates_file::trimmed_or_empty(candidate.title);
  if (part.empty()) part = document;
  std::string key(document);
  key += "::";
  key += part;
  return key;
}

Result<std::vector<TotalRecallLearningCandidate>> load_learning_candidates(const fs::path& path) {
  auto bytes = core::read_file_bytes(path);
  if (!bytes && core::is_not_found(bytes.error())) return std::vector<TotalRecallLearningCandidate>{};
  if (!bytes) return fail("Failed to read Total Recall candidates: " + core::system_error_text(bytes.error()));
  if (!json::is_valid_utf8(*bytes)) {
    candidates_file::set_aside_damaged(path, *bytes, core::checked_utf8(*bytes).error());
    return std::vector<TotalRecallLearningCandidate>{};
  }
  auto draft = json::read_text<CandidateDraft>(*bytes);
  if (!draft) {
    candidates_file::set_aside_damaged(path, *bytes, draft.error());
    return std::vector<TotalRecallLearningCandidate>{};
  }
  std::vector<TotalRecallLearningCandidate> candidates = std::move(draft->candidates);
  std::erase_if(candidates, [](const auto& candidate) { return !candidates_file::is_known_type(candidate.type); });
  for (TotalRecallLearningCandidate& candidate : candidates) {
    if (core::is_blank(candidate.status)) candidate.status = "reinforcing";
  }
  candidates_file::drop_repeated_applied_knowledge(candidates);
  return candidates;
}

Result<void> save_learning_candidates(const fs::path& config_dir, std::string_view stem,
                                      std::vector<TotalRecallLearningCandidate> candidates) {
  for (TotalRecallLearningCandidate& candidate : candidates) mask_kept_fields(candidate);
  const CandidateDraft draft{std::move(candidates)};
  return write_learning_file(total_recall_candidates_path(config_dir, stem), json::write_pretty(draft),
                             "Failed to create Total Recall candidates dir: ",
                             "Failed to write Total Recall candidates: ");
}

Result<void> supersede_applied_candidates(const fs::path& config_dir, std::string_view stem) {
  auto loaded = load_learning_candidates(total_recall_candidates_path(config_dir, stem));
  if (!loaded) return fail(std::move(loaded.error()));
  std::vector<TotalRecallLearningCandidate> kept;
  std::unordered_set<std::string> knowledge_keys;
  // From the last, so that the newest write of a knowledge key is the one kept.
  for (auto it = loaded->rbegin(); it != loaded->rend(); ++it) {
    TotalRecallLearningCandidate candidate = *it;
    if (candidate.status != "applied" && candidate.status != "superseded") continue;
    candidate.status = "superseded";
    if (candidate.type == "knowledge_note") {
      const auto key = knowledge_target_key(candidate);
      if (key && !knowledge_keys.insert(*key).second) continue;
      // The detail names the note and its section; the body is in the note.
      candidate.new_content.reset();
      candidate.description.reset();
    } else if (candidate.normalized_value) {
      candidate.new_content.reset();
    }
    kept.push_back(std::move(candidate));
  }
  std::reverse(kept.begin(), kept.end());
  if (kept == *loaded) return {};
  return save_learning_candidates(config_dir, stem, std::move(kept));
}

bool is_better_candidates_match(std::size_t count, std::string_view stem, std::size_t best_count,
                                std::string_view best_stem) {
  return count > best_count || (count == best_count && stem < best_stem);
}

Result<std::optional<std::string>> find_related_candidates_stem(const fs::path& config_dir,
                                                                const std::vector<std::string>& event_ids,
                                                                std::string_view own_stem) {
  if (event_ids.empty()) return std::optional<std::string>{};
  const std::unordered_set<std::string_view> wanted(event_ids.begin(), event_ids.end());
  auto entries = list_json_files(learning_candidates_dir(config_dir));
  if (!entries) return fail("Failed to read Total Recall candidates dir: " + entries.error());
  std::optional<std::string> best;
  std::size_t best_count = 0;
  if (!*entries) return best;
  for (const JsonEntry& entry : **entries) {
    if (!entry.stem || *entry.stem == own_stem) continue;
    auto candidates = load_learning_candidates(entry.path);
    if (!candidates) continue;
    std::size_t count = 0;
    for (const TotalRecallLearningCandidate& candidate : *candidates) {
      for (const std::string& id : candidate.evidence_ids) count += wanted.contains(id) ? 1 : 0;
    }
    if (count == 0) continue;
    if (!best || is_better_candidates_match(count, *entry.stem, best_count, *best)) {
      best = *entry.stem;
      best_count = count;
    }
  }
  return best;
}

}  // namespace orvane::total_recall::learning
