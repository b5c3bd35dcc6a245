#include "total_recall/learning/dictionary_learning.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "core/system_error.h"
#include "core/text.h"
#include "core/time_format.h"
#include "memory/storage/core_memory.h"
#include "memory/storage/file_text.h"
#include "memory/storage/memory_file_lock.h"
#include "total_recall/learning/candidate_bounds.h"
#include "total_recall/learning/candidates_file.h"
#include "total_recall/learning/candidates_lock.h"
#include "total_recall/learning/dictionary_update.h"
#include "total_recall/learning/evidence_events.h"
#include "memory/storage/learning_backups.h"
#include "total_recall/learning/sensitive_text.h"
#include "total_recall/learning/learning_intents.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/memory_write_outcomes.h"
#include "total_recall/store_write.h"

namespace orvane::total_recall::learning {

namespace dictionary_learning {

namespace fs = std::filesystem;


// For short Chinese corrections: the claim or reason must say what kind of name it is.
constexpr std::array<std::string_view, 32> kNameCategoryWords = {
    "人名",   "昵称",     "组织名",   "公司名",   "品牌名", "产品名",   "项目名",   "功能名",
    "团队名", "群名",     "地点名",   "地名",     "专名",   "专有名词", "术语",     "领域术语",
    "行业词", "技术词",   "提示词",   "缩写",     "英文词", "中英混写", "特殊大小写", "固定写法",
    "固定显示", "标准写法", "新造词", "罕见词",   "别名",   "内部代号", "商品名",   "品类词"};
// The first thirty of those and the words for a dictionary target itself.
constexpr std::array<std::string_view, 6> kTargetOnlyWords = {"目标词",       "核心目标词",       "高频目标词",
                                                              "可复用目标词", "语音输入词典目标", "语音词典目标"};
constexpr std::size_t kNameWordsThatAreTargets = 30;
constexpr std::array<std::string_view, 16> kOpeningWords = {"我", "我的", "我们", "你", "你的", "你们",
                                                            "他", "他的", "他们", "她", "她的", "她们",
                                                            "这个", "那个", "这", "那"};
constexpr std::array<std::string_view, 10> kClosingParticles = {"的", "了", "呢", "吗", "吧",
                                                                "啊", "呀", "哇", "呗", "啦"};
constexpr std::array<std::string_view, 16> kSentencePhrases = {"去了", "取的", "说的", "做的", "看的", "发的",
                                                               "改的", "要",   "想",   "觉得", "不用", "可以",
                                                               "应该", "不是", "就是", "然后"};

bool mentions(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

template <std::size_t N>
bool contains_any_match_form(std::string_view match, const std::array<std::string_view, N>& words,
                             std::size_t count = N) {
  return std::any_of(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(count),
                     [&](std::string_view word) { return mentions(match, dictionary_match_form(word)); });
}

bool contains_target_word(std::string_view match) {
  return contains_any_match_form(match, kNameCategoryWords, kNameWordsThatAreTargets) ||
         contains_any_match_form(match, kTargetOnlyWords);
}

std::string claim_and_reason(std::string_view claim, const std::optional<std::string>& reason) {
  return dictionary_match_form(std::string(claim) + " " + reason.value_or(""));
}

bool is_final_text(const TotalRecallEvent& event) {
  return event.trigger == CaptureTrigger::typing_pause || event.trigger == CaptureTrigger::enter_send;
}

bool same_context(const TotalRecallEvent& draft, const TotalRecallEvent& final_text) {
  if (draft.conversation_key && final_text.conversation_key)
    return *draft.conversation_key == *final_text.conversation_key;
  return draft.app == final_text.app && draft.window == final_text.window;
}

// One to three ideographs of the two main CJK blocks.
bool is_short_ideograph_name(std::string_view text) {
  const std::u32string chars = core::decode_chars(text);
  if (chars.empty() || chars.size() > 3) return false;
  return std::all_of(chars.begin(), chars.end(), [](char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF);
  });
}

bool passes_replacement_checks(const DictionaryRule& rule, std::string_view claim,
                               const std::optional<std::string>& reason) {
  const std::string& from = rule.from;
  const std::string& to = *rule.to;
  if (is_short_ideograph_name(from) && is_short_ideograph_name(to) &&
      !contains_any_match_form(claim_and_reason(claim, reason), kNameCategoryWords))
    return false;
  if (!is_valid_dictionary_term(from) || !is_dictionary_target(to, claim, reason)) return false;
  const std::string to_match = dictionary_match_form(to);
  const bool named = !to_match.empty() && (mentions(dictionary_match_form(claim), to_match) ||
                                           (reason && mentions(dictionary_match_form(*reason), to_match)));
  return has_correction_cue(claim) || (reason && has_correction_cue(*reason)) || named || has_distinctive_form(to);
}

// The rules one candidate adds (none: all are there already), or nothing
// when it is rejected, with the rejection's status set.
std::optional<std::vector<DictionaryRule>> vet_one(TotalRecallLearningCandidate& candidate,
                                                   const std::vector<TotalRecallEvent>& events,
                                                   const std::unordered_set<std::string>& current_keys) {
  if (exceeds_candidate_bounds(candidate)) {
    candidate.status = "rejected_too_long";
    return std::nullopt;
  }
  const std::string claim = candidate.claim.value_or("");
  const std::string content = candidate.new_content ? core::trimmed(*candidate.new_content) : std::string();
  if (content.empty()) {
    candidate.status = "rejected_missing_new_content";
    return std::nullopt;
  }
  // A text that masking would change holds a value: a term must not carry
  // one into the hot words, and the claim or reason must not quote one.
  const auto holds_masked_value = [](std::string_view text) { return masked_secret_values(text).masked > 0; };
  if (contains_sensitive_text(claim) || contains_sensitive_text(content) ||
      (candidate.reason && contains_sensitive_text(*candidate.reason)) || holds_masked_value(claim) ||
      masked_secret_values_of_entries(content).masked > 0 ||
      (candidate.reason && holds_masked_value(*candidate.reason))) {
    candidate.status = "rejected";
    return std::nullopt;
  }
  if (!cites_only(events, candidate.evidence_ids)) {
    candidate.status = "rejected_foreign_evidence";
    return std::nullopt;
  }
  auto proposed = parse_dictionary_entries(content, /*strict=*/true);
  if (!proposed) {
    candidate.status = proposed.error();
    return std::nullopt;
  }
  if (proposed->empty()) {
    candidate.status = "rejected_missing_new_content";
    return std::nullopt;
  }
  std::vector<DictionaryRule> added;
  for (const DatedDictionaryRule& dated : *proposed) {
    if (!current_keys.contains(dictionary_entry_key(dated.rule))) added.push_back(dated.rule);
  }
  const auto reject = [&](std::string status) -> std::optional<std::vector<DictionaryRule>> {
    candidate.status = std::move(status);
    return std::nullopt;
  };
  const bool has_replacement = std::any_of(added.begin(), added.end(), [](auto& r) { return r.is_replacement(); });
  const bool has_term = std::any_of(added.begin(), added.end(), [](auto& r) { return !r.is_replacement(); });
  if (has_replacement) {
    if (auto status = check_correction_evidence(events, candidate.evidence_ids)) return reject(std::move(*status));
    for (const DictionaryRule& rule : added) {
      if (rule.is_replacement() && !passes_replacement_checks(rule, claim, candidate.reason))
        return reject("rejected_not_dictionary_target");
    }
  }
  if (has_term) {
    if (candidate.evidence_ids.empty()) return reject("rejected_missing_evidence");
    if (auto status = check_correction_evidence(events, candidate.evidence_ids)) return reject(std::move(*status));
    for (const DictionaryRule& rule : added) {
      if (!rule.is_replacement() && !is_dictionary_target(rule.from, claim, candidate.reason))
        return reject("rejected_not_dictionary_target");
    }
  }
  return added;
}

Result<fs::path> write_backup(const fs::path& config_dir, std::string_view text) {
  const fs::path dir = memory::learning_backups_dir(config_dir, "core");
  if (const std::error_code error = create_store_dirs(dir))
    return fail("Failed to ensure core backup dir: " + core::system_error_text(error));
  auto written = memory::write_learning_backup(
      dir, text, [](std::uint64_t ms) { return "dictionary." + std::to_string(ms) + ".backup.md"; });
  if (!written) return fail("Failed to write dictionary.md backup: " + written.error());
  memory::prune_learning_backups(dir, memory::kLearningBackupsKept, [](const fs::path& entry) {
    return memory::parse_core_backup_entry("dictionary", entry).transform([](const auto& found) { return found.first; });
  });
  return written;
}

struct DictionaryFile {
  std::string text;
  std::optional<std::string> revision;
  std::string bytes;
};

Result<DictionaryFile> read_dictionary_file(const fs::path& path) {
  if (!memory::path_exists(path)) return DictionaryFile{};
  auto bytes = memory::read_text_file(path);
  if (!bytes) return fail("Failed to read dictionary.md: " + bytes.error());
  auto document = memory::read_memory_file(path, memory::MemoryType::dictionary);
  if (!document) return fail("Failed to read dictionary.md: " + document.error());
  return DictionaryFile{std::move(document->content), std::move(document->revision), std::move(*bytes)};
}

// Writes `text` unless the file changed since `revision` was read; gives the revision written.
Result<std::string> write_dictionary_file(const fs::path& path, std::string_view text,
                                   const std::optional<std::string>& revision) {
  std::error_code error;
  if (fs::create_directories(path.parent_path(), error); error)
    return fail("Failed to create memory directory: " + core::system_error_text(error));
  // A dictionary read as missing must still be missing: one saved since wins.
  const auto held = memory::lock_memory_file(path);
  if (!revision && memory::path_exists(path)) return fail(std::string(memory::kRevisionConflict));
  auto saved = memory::save_core_memory_file(path, memory::MemoryType::dictionary, text, revision);
  if (!saved) return fail(saved.error() == memory::kRevisionConflict ? saved.error()
                                                                     : "Failed to write dictionary.md: " + saved.error());
  return std::move(saved->revision);
}

std::vector<std::string> all_evidence_ids(const std::vector<TotalRecallLearningCandidate>& candidates) {
  std::vector<std::string> ids;
  for (const TotalRecallLearningCandidate& candidate : candidates)
    ids.insert(ids.end(), candidate.evidence_ids.begin(), candidate.evidence_ids.end());
  return ids;
}

}  // namespace dictionary_learning

using namespace dictionary_learning;

std::optional<std::string> check_correction_evidence(const std::vector<TotalRecallEvent>& events,
                                                     const std::vector<std::string>& evidence_ids) {
  const std::vector<TotalRecallEvent> cited = keep_evidence_events(events, evidence_ids);
  if (std::none_of(cited.begin(), cited.end(), is_voice_draft)) return "rejected_no_voice_draft";
  if (std::none_of(cited.begin(), cited.end(), is_final_text)) return "rejected_no_final_evidence";
  for (const TotalRecallEvent& draft : cited) {
    if (!is_voice_draft(draft)) continue;
    for (const TotalRecallEvent& final_text : cited) {
      if (is_final_text(final_text) && final_text.timestamp_ms >= draft.timestamp_ms && same_context(draft, final_text))
        return std::nullopt;
    }
  }
  return "rejected_unrelated_edit";
}

bool is_dictionary_target(std::string_view term, std::string_view claim, const std::optional<std::string>& reason) {
  if (!is_valid_dictionary_term(term) || looks_like_instruction(term)) return false;
  const std::string match = dictionary_match_form(term);
  const auto starts = [&](std::string_view word) { return match.starts_with(dictionary_match_form(word)); };
  const auto ends = [&](std::string_view word) { return match.ends_with(dictionary_match_form(word)); };
  if (core::count_chars(match) > 3 && std::any_of(kOpeningWords.begin(), kOpeningWords.end(), starts) &&
      (std::any_of(kClosingParticles.begin(), kClosingParticles.end(), ends) ||
       contains_any_match_form(match, kSentencePhrases)))
    return false;
  if (has_distinctive_form(term)) return true;
  if (match.empty()) return false;
  const std::string context = claim_and_reason(claim, reason);
  return contains_target_word(match) || (contains_target_word(context) && mentions(context, match));
}

bool has_correction_cue(std::string_view text) {
  if (parse_correction_rule(text)) return true;
  const std::string match = dictionary_match_form(text);
  return mentions(match, dictionary_match_form("容易识别错")) || mentions(match, dictionary_match_form("正确写法"));
}

bool has_distinctive_form(std::string_view text) {
  text = core::trim_white_space(text);
  return std::any_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == '/' || c == '#';
  });
}

std::optional<std::string> summarize_dictionary_entries(const std::vector<DictionaryRule>& rules) {
  if (rules.empty()) return std::nullopt;
  std::string joined;
  for (const DictionaryRule& rule : rules) joined += (joined.empty() ? "" : "、") + dictionary_rule_display(rule);
  return joined;
}

std::unordered_set<std::string> collect_entry_keys(const std::vector<DatedDictionaryRule>& rules) {
  std::unordered_set<std::string> keys;
  for (const DatedDictionaryRule& dated : rules) keys.insert(dictionary_entry_key(dated.rule));
  return keys;
}

void vet_and_apply_dictionary_candidates(std::vector<TotalRecallLearningCandidate>& candidates,
                                         const std::vector<TotalRecallEvent>& events, std::string_view today,
                                         DictionaryChange& change) {
  // What the text holds: the file's rules and those the call added so far.
  std::unordered_set<std::string> current_keys =
      collect_entry_keys(parse_dictionary_entries(change.original, /*strict=*/false).value());
  for (const DictionaryRule& rule : change.added) current_keys.insert(dictionary_entry_key(rule));
  const std::string kept = without_learned_secrets(change.original, change.learned);
  for (TotalRecallLearningCandidate& candidate : candidates) {
    if (candidate.type != "dictionary") {
      candidate.status = "rejected";
      continue;
    }
    candidate.target_document = std::string(kDictionaryTarget);
    auto added = vet_one(candidate, events, current_keys);
    if (!added) continue;  // rejected
    if (change.added.size() + added->size() > kMaxLearnedRulesPerCall) {
      candidate.status = "rejected_too_long";
      continue;
    }
    if (added->empty()) {
      candidate.status = "duplicate";
    } else {
      for (const DictionaryRule& rule : *added) current_keys.insert(dictionary_entry_key(rule));
      change.added.insert(change.added.end(), added->begin(), added->end());
      change.text = insert_learned_rules(kept, change.added, today);
      candidate.status = "applied";
      candidate.normalized_value = summarize_dictionary_entries(*added);
    }
    candidate.new_content = change.text;
  }
}

Result<DictionaryLearningPlan> prepare_dictionary_learning(const fs::path& config_dir, const ReadEpisodeArgs& episode,
                                                           std::vector<TotalRecallLearningCandidate> candidates) {
  for (TotalRecallLearningCandidate& candidate : candidates) {
    candidate.type = "dictionary";
    candidate.episode_id = episode.segment_id;
  }
  DictionaryLearningPlan plan;
  plan.stem = total_recall_file_stem(episode.segment_id);
  plan.lock = lock_candidates_file(plan.stem);
  // The candidates file is read before anything is written, so a file that
  // cannot be read fails the call with the dictionary untouched.
  auto stored = load_learning_candidates(total_recall_candidates_path(config_dir, plan.stem));
  if (!stored) return fail(stored.error());
  plan.stored = std::move(*stored);
  auto file = read_dictionary_file(config_dir / "memory" / "dictionary.md");
  if (!file) return fail(file.error());
  auto events = load_episode_evidence(config_dir, episode, all_evidence_ids(candidates));
  if (!events) return fail(events.error());
  plan.change = DictionaryChange{file->text, {}, file->text, learned_dictionary_match_forms(config_dir)};
  plan.revision = std::move(file->revision);
  plan.bytes = std::move(file->bytes);
  vet_and_apply_dictionary_candidates(candidates, *events, core::format_local_date(std::chrono::system_clock::now()),
                                      plan.change);
  plan.candidates = std::move(candidates);
  return plan;
}

Result<DictionaryLearningOutcome> commit_dictionary_learning(const fs::path& config_dir, DictionaryLearningPlan plan) {
  const fs::path dictionary_path = config_dir / "memory" / "dictionary.md";
  const DictionaryChange& change = plan.change;
  DictionaryLearningOutcome outcome;
  std::optional<fs::path> backup;
  std::string written_revision;
  PendingLearningWrite pending;
  if (!change.added.empty() && !core::is_blank(change.original)) {
    auto written = write_backup(config_dir, change.original);
    if (!written) return fail(written.error());
    backup = *written;
    for (TotalRecallLearningCandidate& candidate : plan.candidates) {
      if (candidate.status == "applied") candidate.backup_path = memory::learning_backup_uri("core", *backup);
    }
  }
  for (const TotalRecallLearningCandidate& candidate : plan.candidates) append_stored_candidate(plan.stored, candidate);
  if (!change.added.empty()) {
    // Recorded before the dictionary changes: a stop in between is settled at the next start.
    std::vector<std::string> marks;
    for (const DictionaryRule& rule : change.added) marks.push_back(dictionary_entry_key(rule));
    auto recorded =
        record_learning_write_intent(config_dir, {"dictionary", "memory/dictionary.md", marks, plan.stem, plan.stored});
    if (!recorded) return fail(recorded.error());
    pending = std::move(*recorded);
    // Against the revision read at the start: the user's own edit since wins.
    auto written = write_dictionary_file(dictionary_path, change.text, plan.revision);
    if (!written) {
      pending.drop();
      std::error_code ignored;
      if (backup) fs::remove(*backup, ignored);
      return fail(written.error());
    }
    written_revision = std::move(*written);
    outcome.memory_writes.push_back({std::string(kDictionaryTarget), change.added.size()});
  }
  if (auto saved = save_learning_candidates(config_dir, plan.stem, std::move(plan.stored)); !saved) {
    // Nothing may stay written that no candidate records; a save made on top meanwhile stands.
    if (!change.added.empty()) {
      (void)memory::undo_memory_write(dictionary_path, written_revision,
                                      plan.revision ? std::optional<std::string>(plan.bytes) : std::nullopt);
    }
    pending.drop();
    return fail(saved.error());
  }
  for (const TotalRecallLearningCandidate& candidate : plan.candidates)
    record_learning_write_history(config_dir, candidate);
  pending.drop();
  outcome.candidates = std::move(plan.candidates);
  return outcome;
}

Result<DictionaryLearningOutcome> apply_learn_dictionary_ops(const fs::path& config_dir, const ReadEpisodeArgs& episode,
                                                             std::vector<TotalRecallLearningCandidate> candidates) {
  auto plan = prepare_dictionary_learning(config_dir, episode, std::move(candidates));
  if (!plan) return fail(plan.error());
  return commit_dictionary_learning(config_dir, std::move(*plan));
}

}  // namespace orvane::total_recall::learning
