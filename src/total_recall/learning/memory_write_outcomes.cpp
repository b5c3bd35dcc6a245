/*
 * Turns learning candidates into the traces of their memory writes: lines in the learning history,
 * counts per target and the text of a run's step. A candidate becomes at most one line, and both
 * recording functions build it the same way, so the second can recognise what the first wrote.
 * Dictionary lines are also read back: the lead and the joint are a small format shared by the
 * writer and learned_dictionary_match_forms, and changing either would hide the rules in lines
 * already stored. The tally is made first, then handed to the step summary and the JSON.
 */
#include "total_recall/learning/memory_write_outcomes.h"

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>

#include "core/text.h"
#include "log/log.h"
#include "memory/storage/learning_history.h"
#include "total_recall/learning/dictionary_rules.h"
#include "total_recall/learning/log_target.h"

namespace orvane::total_recall::learning {

namespace memory_write_outcomes {

constexpr std::array<std::string_view, 6> kSentenceEnds = {".", "!", "?", "。", "！", "？"};
// A dictionary history line: this, then the added rules' display texts joined with "、".
constexpr std::string_view kAddedRulesLead = "新增词典规则：";
constexpr std::string_view kRuleJoint = "、";

bool present(const std::optional<std::string>& text) { return !core::is_absent_or_blank(text); }

}  // namespace memory_write_outcomes

using namespace memory_write_outcomes;

// Blank text comes back as "。" alone, so history_line checks with present before it calls this.
std::string ensure_sentence_end(std::string_view text) {
  std::string trimmed = core::trimmed(text);
  for (const std::string_view mark : kSentenceEnds) {
    if (trimmed.ends_with(mark)) return trimmed;
  }
  return trimmed + "。";
}

namespace memory_write_outcomes {

struct HistoryLine {
  memory::LearningHistoryTarget target;
  std::string summary;
};

// A line is made only for an applied candidate with an episode id, which is why both callers may
// dereference episode_id once they hold a line. A dictionary candidate always gets one, from its
// value, else its reason, else a fixed sentence. A knowledge note without a title gets none,
// because the title names the history it belongs to.
std::optional<HistoryLine> history_line(const TotalRecallLearningCandidate& candidate) {
  if (candidate.status != "applied" || !candidate.episode_id) return std::nullopt;
  if (candidate.type == "dictionary") {
    if (present(candidate.normalized_value))
      return HistoryLine{memory::LearningHistoryDictionary{},
                         std::string(kAddedRulesLead) + ensure_sentence_end(*candidate.normalized_value)};
    if (present(candidate.reason))
      return HistoryLine{memory::LearningHistoryDictionary{}, ensure_sentence_end(*candidate.reason)};
    return HistoryLine{memory::LearningHistoryDictionary{}, "更新了用户词典。"};
  }
  if (candidate.type == "knowledge_note" && present(candidate.title)) {
    return HistoryLine{memory::LearningHistoryKnowledge{core::trimmed(*candidate.title)},
                       present(candidate.reason) ? ensure_sentence_end(*candidate.reason) : "更新了知识库。"};
  }
  return std::nullopt;
}

void append_line(const std::filesystem::path& config_dir, const HistoryLine& line, std::string_view episode_id) {
  if (!memory::append_learning_history(config_dir, line.target, line.summary, episode_id))
    log::warn(kLogTarget, "[TotalRecall] Failed to append memory learning history");
}

}  // namespace memory_write_outcomes

void record_learning_write_history(const std::filesystem::path& config_dir,
                                   const TotalRecallLearningCandidate& candidate) {
  if (const auto line = history_line(candidate)) append_line(config_dir, *line, *candidate.episode_id);
}

void record_learning_write_history_once(const std::filesystem::path& config_dir,
                                        const TotalRecallLearningCandidate& candidate) {
  const auto line = history_line(candidate);
  if (!line) return;
  // Summary and id are compared in trimmed form, and both must match: the same words from another
  // episode are a new line.
  const std::string episode_id = core::trimmed(*candidate.episode_id);
  auto recorded = memory::read_learning_history(config_dir, line->target);
  // A history that cannot be read counts as not holding the line, so the append is still tried.
  if (recorded && std::ranges::any_of(*recorded, [&](const memory::LearningHistoryRecord& record) {
        return record.summary == core::trimmed(line->summary) && record.episode_id == episode_id;
      }))
    return;
  append_line(config_dir, *line, *candidate.episode_id);
}

std::unordered_set<std::string> learned_dictionary_match_forms(const std::filesystem::path& config_dir) {
  std::unordered_set<std::string> forms;
  auto recorded = memory::read_learning_history(config_dir, memory::LearningHistoryDictionary{});
  if (!recorded) return forms;
  for (const memory::LearningHistoryRecord& record : *recorded) {
    std::string_view listed = record.summary;
    if (!listed.starts_with(kAddedRulesLead)) continue;
    listed.remove_prefix(kAddedRulesLead.size());
    // The whole list too: a rule may itself hold the joint.
    forms.insert(dictionary_match_form(listed));
    // The line "新增词典规则：甲、乙。" lists "甲、乙。", 12 bytes long. The first piece ends at 3 and the next
    // starts at 6, after the joint's three bytes; no joint follows, so min makes the end 12 and
    // the next start, 15, ends the loop. After a closing joint the start equals the size, which
    // gives one empty piece.
    for (std::size_t start = 0; start <= listed.size();) {
      const std::size_t end = std::min(listed.find(kRuleJoint, start), listed.size());
      forms.insert(dictionary_match_form(listed.substr(start, end - start)));
      start = end + kRuleJoint.size();
    }
  }
  // Empty pieces may have added an empty form; left in, it would make an entry with an empty form
  // look learned.
  forms.erase("");
  return forms;
}

// A dictionary candidate counts only when its target document is the dictionary, while a knowledge
// note counts whatever its target. The order of the result does not depend on that of the
// candidates.
std::vector<TotalRecallLearningMemoryWrite> tally_memory_writes(
    const std::vector<TotalRecallLearningCandidate>& candidates) {
  std::uint64_t dictionary = 0;
  std::uint64_t knowledge = 0;
  for (const TotalRecallLearningCandidate& candidate : candidates) {
    if (candidate.status != "applied") continue;
    if (candidate.type == "dictionary" && candidate.target_document == kDictionaryTarget) ++dictionary;
    if (candidate.type == "knowledge_note") ++knowledge;
  }
  std::vector<TotalRecallLearningMemoryWrite> writes;
  if (dictionary > 0) writes.push_back({std::string(kDictionaryTarget), dictionary});
  if (knowledge > 0) writes.push_back({std::string(kKnowledgeTarget), knowledge});
  return writes;
}

// Counts of all targets are added up: 2 dictionary writes and 1 note are reported as 3. The first
// step of that tool is changed and later ones are left alone; without such a step nothing happens.
void summarize_memory_writes(std::vector<TotalRecallLearningStep>& steps,
                             const std::vector<TotalRecallLearningMemoryWrite>& writes) {
  std::uint64_t total = 0;
  for (const TotalRecallLearningMemoryWrite& write : writes) total += write.count;
  for (TotalRecallLearningStep& step : steps) {
    if (step.tool != "memory_signal_engine") continue;
    step.status = total > 0 ? "completed" : "skipped";
    step.detail = total > 0 ? fmt::format("已写入长期记忆 {} 条", total) : "没有符合条件的长期记忆候选";
    return;
  }
}

nlohmann::json memory_write_tally_to_json(const std::vector<TotalRecallLearningMemoryWrite>& writes) {
  // Started as an array so that no writes give [] and not null.
  nlohmann::json items = nlohmann::json::array();
  for (const TotalRecallLearningMemoryWrite& write : writes)
    items.push_back({{"target", write.target}, {"count", write.count}});
  return items;
}

}  // namespace orvane::total_recall::learning
