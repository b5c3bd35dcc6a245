// update_knowledge_note: one learned change to an existing knowledge note,
// vetted and applied by the knowledge learning under the run's own segment id.
#include <optional>
#include <string>
#include <utility>

#include "agent_tools/total_recall_learning/learning_file_step.h"
#include "agent_tools/total_recall_learning/learning_tool_definitions.h"
#include "agent_tools/total_recall_learning/learning_tools.h"
#include "agent_tools/total_recall_learning/tool_arguments.h"
#include "json/read_write.h"
#include "total_recall/learning/knowledge_vetting.h"
#include "total_recall/learning/memory_write_outcomes.h"
#include "total_recall/learning/outgoing_text.h"

namespace orvane::agent {

using total_recall::learning::TotalRecallLearningCandidate;

namespace update_knowledge_note {

// "replace" takes new_content alone and "append" append_content alone; any
// other combination gives no content, which the vetting rejects.
std::optional<std::string> content_by_mode(const UpdateKnowledgeNoteArgs& args) {
  if (args.mode == "replace" && !args.append_content && args.new_content) return args.new_content;
  if (args.mode == "append" && args.append_content && !args.new_content) return args.append_content;
  return std::nullopt;
}

// Takes the arguments by value so that their strings can be moved into the candidate.
TotalRecallLearningCandidate knowledge_candidate(UpdateKnowledgeNoteArgs args) {
  // Chosen before the moves below, because the choice reads args.mode and the claim takes that
  // string away.
  std::optional<std::string> content = content_by_mode(args);
  // The claim carries the mode itself: once the text sits in new_content, nothing else in the
  // candidate tells a replacement from an addition. A mode with a mismatched field still becomes a
  // candidate, with no content, so the refusal comes from the vetting and not from here.
  return {.type = "knowledge_note",
          .claim = std::move(args.mode),
          .evidence_ids = std::move(args.evidence_ids),
          .source_role = "total_recall_learning_agent",
          .confidence = args.confidence,
          .risk = std::move(args.risk),
          .reason = std::move(args.reason),
          .target_document = std::move(args.target_document),
          .new_content = std::move(content),
          .title = std::move(args.matched_title)};
}

// An absent text becomes a JSON null, so the key stays in the answer.
json::Value text_or_null(const std::optional<std::string>& text) { return text ? json::Value(*text) : json::Value(); }

// The model's own words as the answer quotes them: a refusal that comes
// before the vetting masks them may still hold a value.
json::Value masked_or_null(const std::optional<std::string>& text) {
  return text ? json::Value(total_recall::learning::outgoing_text(*text)) : json::Value();
}

}  // namespace update_knowledge_note

std::shared_ptr<const AgentTool> make_update_knowledge_note_tool(LearningRunBinding run) {
  return make_declared_tool(
      update_knowledge_note_tool_definition(),
      [run = std::move(run)](json::Value arguments, std::shared_ptr<ToolContext> context) -> ToolExecution {
        auto args = read_tool_arguments<UpdateKnowledgeNoteArgs>(arguments);
        if (!args) co_return std::unexpected(invalid_tool_arguments("update_knowledge_note", args.error()));
        // The job owns its copies of the directory, the run and the candidate, as it is handed to
        // another step to run. It is mutable because the candidate is moved out of it, so a second
        // call would find the candidate emptied.
        auto vet = [dir = context->data_dir, run,
                    candidate = update_knowledge_note::knowledge_candidate(std::move(*args))]() mutable {
          // The vetting goes through the run's gate, as the summary write does. The inner lambda
          // borrows the job's own members, so it must not outlive this call.
          return run.gate->write(
              [&] { return total_recall::learning::vet_knowledge_candidate(dir, run.episode, std::move(candidate)); });
        };
        auto vetted = co_await run_learning_file_step(std::move(vet), "knowledge-note learning");
        // A failed step ends here, before anything is recorded as masked for the run.
        if (!vetted) co_return std::unexpected(std::move(vetted.error()));
        // Refers into vetted, which therefore has to stay in place until the answer is built.
        const TotalRecallLearningCandidate& candidate = vetted->candidate;
        using update_knowledge_note::masked_or_null;
        using update_knowledge_note::text_or_null;
        // The reason, target and title go through the masking helper; the backup path and the
        // status are quoted as the vetting left them.
        json::Value result{
            {"backup_path", text_or_null(candidate.backup_path)},
            {"memory_writes", total_recall::learning::memory_write_tally_to_json(vetted->memory_writes)},
            {"reason", masked_or_null(candidate.reason)},
            {"status", candidate.status},
            {"target_document", masked_or_null(candidate.target_document)},
            {"title", masked_or_null(candidate.title)}};
        // The same masked value feeds the run's record and the note in the answer, so the two
        // agree.
        run.writes->values_masked(vetted->masked);
        add_masked_note(result, vetted->masked);
        co_return text_tool_result("update_knowledge_note", json::write_pretty(result));
      });
}

}  // namespace orvane::agent
