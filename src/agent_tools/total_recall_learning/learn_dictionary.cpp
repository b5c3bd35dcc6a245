// learn_dictionary: the model's dictionary operations become candidates,
// which the dictionary learning vets and applies in one batch under the
// run's own segment id.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent_tools/total_recall_learning/learning_file_step.h"
#include "agent_tools/total_recall_learning/learning_tool_definitions.h"
#include "agent_tools/total_recall_learning/learning_tools.h"
#include "agent_tools/total_recall_learning/tool_arguments.h"
#include "core/text.h"
#include "json/read_write.h"
#include "total_recall/learning/dictionary_learning.h"
#include "total_recall/learning/learning_records_json.h"
#include "total_recall/learning/memory_write_outcomes.h"
#include "total_recall/learning/outgoing_text.h"
#include "total_recall/learning/sensitive_text.h"

namespace orvane::agent {

using total_recall::learning::TotalRecallLearningCandidate;

namespace learn_dictionary {

// The result as the model reads it: candidates with their fields in record
// order, inside an object whose keys come in byte order.
struct LearnDictionaryResult {
  std::vector<TotalRecallLearningCandidate> candidates{};
  json::Value memory_writes = json::Value::array();
  std::string status{};
};

// An operation's values, its own where given, else the call's.
struct EffectiveValues {
  std::vector<std::string> evidence_ids;
  std::optional<float> confidence;
  std::optional<std::string> risk;
  std::optional<std::string> reason;
};

EffectiveValues effective_values(const LearnDictionaryOpArgs& op, const LearnDictionaryArgs& call) {
  return {.evidence_ids = op.evidence_ids.empty() ? call.evidence_ids : op.evidence_ids,
          .confidence = op.confidence ? op.confidence : call.confidence,
          .risk = op.risk ? op.risk : call.risk,
          .reason = op.reason ? op.reason : call.reason};
}

TotalRecallLearningCandidate dictionary_candidate(std::string text, EffectiveValues values) {
  return {.type = "dictionary",
          .subject = "用户词典",
          .claim = values.reason,
          .evidence_ids = std::move(values.evidence_ids),
          .source_role = "total_recall_learning_agent",
          .confidence = values.confidence,
          .risk = std::move(values.risk),
          .reason = std::move(values.reason),
          .new_content = std::move(text)};
}

// The trimmed field, or the failure that names it.
Result<std::string> required_field(const LearnDictionaryOpArgs& op, const std::optional<std::string>& value,
                                   std::string_view name) {
  std::string text = value ? core::trimmed(*value) : std::string();
  if (text.empty()) return fail(op.type + " operation requires " + std::string(name));
  return text;
}

// An unknown type as the failure names it: the model's text goes to the
// log and the run's record, so only a short one without a secret is shown.
std::string shown_type(std::string_view type) {
  constexpr std::size_t kLongestShown = 40;
  if (total_recall::learning::contains_sensitive_text(type)) return "(withheld)";
  if (core::count_chars(type) <= kLongestShown) return std::string(type);
  return core::truncate_chars(type, kLongestShown) + "…";
}

// The dictionary lines of one operation; nothing for "skip".
Result<std::optional<std::string>> operation_text(const LearnDictionaryOpArgs& op) {
  if (op.type == "skip") return std::optional<std::string>();
  if (op.type == "add_term") {
    auto term = required_field(op, op.term, "term");
    if (!term) return fail(std::move(term.error()));
    return std::optional<std::string>(*term + "\n");
  }
  if (op.type != "add_replacement" && op.type != "add_both") {
    return fail("Unknown dictionary operation type: " + shown_type(op.type));
  }
  auto from = required_field(op, op.from, "from");
  if (!from) return fail(std::move(from.error()));
  auto to = required_field(op, op.to, "to");
  if (!to) return fail(std::move(to.error()));
  std::string rule = *from + " -> " + *to + "\n";
  if (op.type == "add_replacement") return std::optional<std::string>(std::move(rule));
  std::string term = op.term ? core::trimmed(*op.term) : std::string();
  if (term.empty()) term = *to;
  return std::optional<std::string>(term + "\n" + rule);
}

// Every operation's candidate, or the first faulty operation's failure; the
// call's `new_content` only when no operation gave one.
Result<std::vector<TotalRecallLearningCandidate>> dictionary_candidates(const LearnDictionaryArgs& call) {
  std::vector<TotalRecallLearningCandidate> candidates{};
  for (const LearnDictionaryOpArgs& op : call.ops) {
    auto text = operation_text(op);
    if (!text) return fail(std::move(text.error()));
    if (*text) candidates.push_back(dictionary_candidate(std::move(**text), effective_values(op, call)));
  }
  if (candidates.empty() && call.new_content && !core::is_blank(*call.new_content)) {
    candidates.push_back(dictionary_candidate(core::trimmed(*call.new_content),
                                              {call.evidence_ids, call.confidence, call.risk, call.reason}));
  }
  return candidates;
}

std::string overall_status(const std::vector<TotalRecallLearningCandidate>& candidates) {
  const auto any = [&](auto test) { return std::ranges::any_of(candidates, test); };
  if (any([](const auto& c) { return c.status == "applied"; })) return "applied";
  if (!candidates.empty() && std::ranges::all_of(candidates, [](const auto& c) { return c.status == "duplicate"; })) {
    return "duplicate";
  }
  if (any([](const auto& c) { return c.status.starts_with("rejected"); })) return "rejected";
  return "skipped";
}

// The candidates as the model reads them: the whole dictionary that an
// applied or duplicate one carries goes out as every other road reads it,
// and the model's own words (a refused claim may quote a value) masked.
std::vector<TotalRecallLearningCandidate> outgoing_candidates(std::vector<TotalRecallLearningCandidate> candidates) {
  using total_recall::learning::outgoing_text;
  for (TotalRecallLearningCandidate& candidate : candidates) {
    if (candidate.new_content) candidate.new_content = total_recall::learning::outgoing_dictionary(*candidate.new_content);
    for (std::optional<std::string>* field : {&candidate.subject, &candidate.claim, &candidate.normalized_value,
                                              &candidate.reason, &candidate.title, &candidate.section_title,
                                              &candidate.description}) {
      if (*field) **field = outgoing_text(**field);
    }
  }
  return candidates;
}

}  // namespace learn_dictionary

}  // namespace orvane::agent

namespace orvane::json {
template <>
struct RecordTraits<agent::learn_dictionary::LearnDictionaryResult> {
  using T = agent::learn_dictionary::LearnDictionaryResult;
  static constexpr std::string_view name = "LearnDictionaryResult";
  static constexpr auto fields = std::tuple{field("candidates", &T::candidates),
                                            field("memory_writes", &T::memory_writes), field("status", &T::status)};
};
}  // namespace orvane::json

namespace orvane::agent {

std::shared_ptr<const AgentTool> make_learn_dictionary_tool(LearningRunBinding run) {
  return make_declared_tool(
      learn_dictionary_tool_definition(),
      [run = std::move(run)](json::Value arguments, std::shared_ptr<ToolContext> context) -> ToolExecution {
        auto args = read_tool_arguments<LearnDictionaryArgs>(arguments);
        if (!args) co_return std::unexpected(invalid_tool_arguments("learn_dictionary", args.error()));
        auto candidates = learn_dictionary::dictionary_candidates(*args);
        if (!candidates) co_return std::unexpected(std::move(candidates.error()));
        learn_dictionary::LearnDictionaryResult result{.status = "skipped"};
        if (!candidates->empty()) {
          auto apply = [dir = context->data_dir, run, batch = std::move(*candidates)]() mutable {
            return run.gate->write(
                [&] { return total_recall::learning::apply_learn_dictionary_ops(dir, run.episode, std::move(batch)); });
          };
          auto applied = co_await run_learning_file_step(std::move(apply), "dictionary learning");
          if (!applied) co_return std::unexpected(std::move(applied.error()));
          result.status = learn_dictionary::overall_status(applied->candidates);
          result.memory_writes = total_recall::learning::memory_write_tally_to_json(applied->memory_writes);
          result.candidates = learn_dictionary::outgoing_candidates(std::move(applied->candidates));
        }
        co_return text_tool_result("learn_dictionary", json::write_pretty(result));
      });
}

}  // namespace orvane::agent
