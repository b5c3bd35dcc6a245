#include "agent_tools/total_recall_learning/learning_tool_definitions.h"

#include "agent/parameter_schema.h"

namespace orvane::agent {

ToolDefinition read_episode_tool_definition() {
  return {.name = "read_episode",
          .description = "Read the structured Total Recall episode events for this learning run.",
          .parameters = schema_object({{"segment_id", schema_string("Episode/segment id to read.")},
                                       {"start_ms", schema_integer("Inclusive start timestamp in ms.")},
                                       {"end_ms", schema_integer("Inclusive end timestamp in ms.")},
                                       {"event_ids", schema_array("Optional event ids to restrict the episode.",
                                                                  schema_string("Episode event id."))}},
                                      {"segment_id", "start_ms", "end_ms"})};
}

ToolDefinition read_memory_document_tool_definition() {
  return {.name = "read_memory_document",
          .description =
              "Read a controlled memory document. Currently only the user dictionary is available "
              "to this learning run.",
          .parameters =
              schema_object({{"document", schema_string_enum("Document to read.", {"dictionary"})}}, {"document"})};
}

ToolDefinition write_episode_summary_tool_definition() {
  return {.name = "write_episode_summary",
          .description = "Write the required Chinese episode summary artifact for Total Recall.",
          .parameters = schema_object({{"segment_id", schema_string("Episode/segment id.")},
                                       {"run_id", schema_string("Learning run id.")},
                                       {"summary", schema_string("中文信息流卡片式 episode summary（≤400 "
                                                                 "字）。默认以应用、窗口、群聊、页面或任务作为主语；不"
                                                                 "要默认写成「用户……」第三人称观察报告。完整风格规则见 "
                                                                 "system prompt 的 Summary Capability。")}},
                                      {"segment_id", "run_id", "summary"})};
}

ToolDefinition learn_dictionary_tool_definition() {
  return {
      .name = "learn_dictionary",
      .description =
          "Update the user dictionary after reading it with read_memory_document(document='dictionary'). "
          "Submit structured incremental operations only when the episode contains qualified "
          "stable dictionary terms or draft-to-final correction rules from the same voice-input "
          "loop. Do not submit facts, summaries, preferences, links, or knowledge notes. Do "
          "not rewrite the whole dictionary. The backend preserves existing entries and applies "
          "only atomic add_term/add_replacement/add_both operations. Date headings in dictionary.md "
          "are managed by the backend; do not add or modify date headings. Choose operation "
          "types per the DICTIONARY_CAPABILITY output-form decision. For add_replacement/add_both, "
          "`to` must itself be a qualified reusable speech-input dictionary target; do not submit "
          "whole sentences, ordinary chat replies, semantic rewrites, or one-off expressions "
          "as replacement targets. For add_replacement/add_both, `from` and `to` may be phrases. "
          "Keep the minimum safe context when the changed words are ordinary common words; do "
          "not collapse a contextual correction into an overbroad common-word replacement. evidence_ids "
          "are required for every non-skip operation. Replacement operations must include the "
          "voice draft event and later final/typing/send event.",
      .parameters = schema_object(
          {{"segment_id", schema_string("Episode/segment id.")},
           {"ops",
            schema_array(
                "Incremental dictionary operations for this episode. Submit all qualified operations "
                "in one learn_dictionary call.",
                schema_object(
                    {{"confidence", schema_number("Optional audit confidence 0-1.")},
                     {"evidence_ids",
                      schema_array(
                          "Evidence ids for this operation. Non-skip operations require at least one id; replacements "
                          "require the voice draft event and later final/typing/send event.",
                          schema_string("Episode event id."))},
                     {"from",
                      schema_string("Draft/incorrect writing for add_replacement/add_both. Use the minimum safe phrase "
                                    "when a single common word would be overbroad.")},
                     {"reason",
                      schema_string("Required audit reason explaining why this operation should be learned.")},
                     {"risk", schema_string_enum("Optional audit risk signal.", {"low", "medium", "high"})},
                     {"term",
                      schema_string(
                          "Stable target term for add_term/add_both. For add_both this may be the core reusable "
                          "target inside the final correct writing and does not have to equal the full `to` "
                          "phrase.")},
                     {"to",
                      schema_string("Final correct writing for add_replacement/add_both. Use the matching final phrase "
                                    "when a single common word would be overbroad.")},
                     {"type",
                      schema_string_enum(
                          "Operation type. add_term learns a stable target term. add_replacement learns a correction "
                          "rule. add_both learns the target term and a correction rule. skip records no dictionary "
                          "change.",
                          {"add_term", "add_replacement", "add_both", "skip"})}},
                    {"type", "evidence_ids", "reason"}))}},
          {"segment_id", "ops"})};
}

ToolDefinition read_knowledge_note_tool_definition_for_learning() {
  return {.name = "read_knowledge_note",
          .description =
              "progressive loading tool for knowledge learning: read the full body of an EXISTING "
              "knowledge note in memory/knowledge/ by its target_document path from the Knowledge "
              "Index location field. Returns status=found with body/description/matched_title, status=not_found "
              "when missing, or status=rejected_invalid_target for unsafe paths. You MUST use this "
              "before update_knowledge_note for any knowledge note that is clearly related to the "
              "episode, because the note body contains the real learning rules, structure, existing "
              "content, and placement guidance.",
          .parameters = schema_object(
              {{"target_document", schema_string("Knowledge Index location, e.g. memory/knowledge/示例联系人.md.")}},
              {"target_document"})};
}

ToolDefinition update_knowledge_note_tool_definition() {
  return {.name = "update_knowledge_note",
          .description =
              "Submit a learning update for an EXISTING knowledge note in memory/knowledge/ after "
              "reading the full note body. For append mode, submit a learned Markdown fragment for "
              "a new section; when updating an existing heading, submit the complete merged section "
              "that follows the target note's existing body structure and natural-language learning "
              "rules. The backend reads the old body, deduplicates, replaces an existing same-heading "
              "section, appends a new section, or noops. Use replace mode only for an intentional "
              "complete-body rewrite after reading the note. This tool preserves optional description "
              "frontmatter, rewrites knowledge-note frontmatter to the current schema, never changes "
              "filenames, and never creates notes. target_document MUST come from the Knowledge "
              "Index location field. The candidate topic MUST align with the target note title and "
              "optional description. voice_input_paste / voice_assistant_paste are voice drafts; "
              "draft-only evidence must not update knowledge notes. Writes only when confidence "
              "≥ 0.72, risk is low/medium, and evidence/reason are non-empty; replace additionally "
              "requires new content length ≥ 50% of existing length and creates a hidden backup.",
          .parameters = schema_object(
              {{"segment_id", schema_string("Episode/segment id.")},
               {"target_document",
                schema_string(
                    "Knowledge Index location, e.g. memory/knowledge/示例联系人.md. This is the only write target.")},
               {"matched_title",
                schema_string("Optional Knowledge Index name for display/audit; must equal the filename stem if "
                              "provided.")},
               {"mode",
                schema_string_enum("append = submit a learned Markdown fragment for backend policy handling; replace "
                                   "= overwrite body with complete new_content.",
                                   {"append", "replace"})},
               {"append_content",
                schema_string("Append-mode learned Markdown fragment. Required for append; omit for replace. When "
                              "updating an existing heading, submit the complete merged section, not only isolated "
                              "new bullets.")},
               {"new_content",
                schema_string("Replace-mode complete note body, without frontmatter. Required for replace; omit "
                              "for append.")},
               {"evidence_ids", schema_array("证据事件 id 数组，至少 1 个。", schema_string("证据事件 id。"))},
               {"confidence", schema_number("置信度 0-1，要求 ≥ 0.72。")},
               {"risk", schema_string_enum("low / medium 可写；high 会被拒。", {"low", "medium", "high"})},
               {"reason", schema_string("必填：候选主题与目标笔记 title 以及可选 description 主题的明确关联。")}},
              {"segment_id", "target_document", "mode", "evidence_ids", "confidence", "risk", "reason"})};
}
}  // namespace orvane::agent
