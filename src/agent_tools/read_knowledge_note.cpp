/*
 * Loads one knowledge note, issues references for its attachments and returns both as JSON text
 * cut to a character budget. File work runs in two blocking steps: the first loads the note, and
 * the second collects the attachments its body names and yields the text for the model. References
 * are then issued under the lock of the run's attachment ledger, and the text is masked before it
 * is measured. The final size is found by writing the whole object again with different body
 * lengths, since the budget covers the JSON and not just the body.
 */
#include "agent_tools/read_knowledge_note.h"

#include <utility>

#include "agent/attachments/attachment_limits.h"
#include "agent/attachments/note_attachments.h"
#include "agent/parameter_schema.h"
#include "agent_records/log_target.h"
#include "agent/reply_checks/reply_attachment_json.h"
#include "agent_tools/blocking_step.h"
#include "core/text.h"
#include "log/log.h"
#include "memory/assets/note_for_model.h"
#include "memory/storage/note_naming.h"
#include "total_recall/learning/outgoing_text.h"

namespace orvane::agent {

namespace read_knowledge_note {

constexpr std::string_view kInlinedBuiltinRefusal =
    "The built-in About Me and FAQ notes are already fully inlined, and their usable attachment_ref values were "
    "prepared before this model turn. Never call read_knowledge_note for those roles. Use the inlined body and "
    "prepared refs directly with respond(mode='reply_bundle', attachment_refs=[...]).";

// Writes the result object with `markdown` as its body and counts its characters.
class NoteWriter {
 public:
  // Moves the attachments and location out of the result, so the caller must not use them
  // afterwards. The markdown is not taken from it: the body arrives with each write.
  explicit NoteWriter(KnowledgeNoteResult& result)
      : object_{{"attachments", std::move(result.attachments)},
                {"location", std::move(result.location)},
                {"markdown", ""},
                {"warnings", json::Value(result.warnings)}} {}

  // Each call replaces the body of the previous one and writes the whole object. The library
  // throws when a string is not valid UTF-8, and that is turned into an error result here.
  Result<std::string> write(std::string markdown) {
    object_["markdown"] = std::move(markdown);
    ++writes_;
    try {
      return object_.dump();
    } catch (const json::Value::exception& failure) {
      return fail(std::string("Failed to serialize knowledge note: ") + failure.what());
    }
  }
  void add_warning(std::string_view warning) { object_["warnings"].push_back(warning); }
  std::size_t writes() const { return writes_; }

 private:
  json::Value object_;
  // Raised before serializing, so a write that fails is counted too.
  std::size_t writes_ = 0;
};

// Byte offsets of the character boundaries of `text`, its end included.
std::vector<std::size_t> char_boundaries(std::string_view text) {
  std::vector<std::size_t> boundaries;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx, and any other byte starts a character. The
    // three bytes of "aé" give 0 and 1, and the end adds 3.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) boundaries.push_back(i);
  }
  // With the end included, the entry at index k is the byte length of the first k characters, and
  // an empty text still has one entry.
  boundaries.push_back(text.size());
  return boundaries;
}

class ReadKnowledgeNoteTool final : public AgentTool {
 public:
  std::string name() const override { return "read_knowledge_note"; }
  ToolDefinition definition() const override { return read_knowledge_note_tool_definition(); }
  ToolExecution execute(json::Value arguments, std::shared_ptr<ToolContext> context) const override;
};

ToolExecution ReadKnowledgeNoteTool::execute(json::Value arguments, std::shared_ptr<ToolContext> context) const {
  const std::string* raw = json::find_string(arguments, "location");
  // A missing location and one that is blank after trimming end in the same error.
  const std::string location = raw != nullptr ? core::trimmed(*raw) : std::string();
  if (location.empty()) co_return std::unexpected("read_knowledge_note requires location");
  if (context->builtin_knowledge_inlined && memory::builtin_knowledge_kind(location)) {
    log::warn(kLogTarget, "[Agent] read_knowledge_note blocked re-read of inlined built-in knowledge");
    co_return std::unexpected(std::string(kInlinedBuiltinRefusal));
  }

  const std::filesystem::path data_dir = context->data_dir;
  auto read_note = [data_dir, location] { return memory::load_knowledge_note_for_model(data_dir, location); };
  auto note = co_await run_blocking_step(std::move(read_note), "knowledge-note read");
  // Two layers can fail: the blocking step itself, and the loading of the note inside it.
  if (!note) co_return std::unexpected(note.error());
  if (!*note) co_return std::unexpected((*note).error());
  memory::KnowledgeNoteForModel loaded = std::move(**note);

  // The location is copied because the result needs it later, while the body is moved, as the
  // collected text takes its place.
  auto collect = [data_dir, location = loaded.location, path = loaded.path, body = std::move(loaded.body)] {
    return collect_markdown_attachments(data_dir, location, path, body);
  };
  auto collected = co_await run_blocking_step(std::move(collect), "knowledge-attachment validation");
  if (!collected) co_return std::unexpected(collected.error());

  // The ledger stays locked for the issuing alone, never across a wait.
  const auto issue_refs = [&]() -> Result<std::vector<ReplyAttachment>> {
    if (!context->attachment_ledger) return fail(std::string(kAttachmentLedgerUnavailable));
    auto access = context->attachment_ledger->lock();
    if (!access) return fail(access.error());
    return resolve_knowledge_note_attachments(access->entries(), collected->candidates, kMaxReadNoteAttachments);
  };
  const auto attachments = issue_refs();
  if (!attachments) co_return std::unexpected(attachments.error());

  // Masking comes before the size limit is applied, so the budget counts the text as it will be
  // sent.
  KnowledgeNoteResult result{.location = std::move(loaded.location),
                             .markdown = total_recall::learning::outgoing_text(collected->model_text),
                             .warnings = std::move(loaded.notices)};
  for (const ReplyAttachment& attachment : *attachments) result.attachments.push_back(json::write_value(attachment));
  auto written = write_knowledge_note_within(std::move(result), context->read_file_max_output_chars);
  if (!written) co_return std::unexpected(written.error());
  // Reached only on success, so a failed call does not mark the context.
  note_outside_content(*context);
  co_return ToolResult{.title = "Knowledge FAQ",
                       .output = std::move(written->text),
                       .preview = fmt::format("FAQ with {} attachment(s)", attachments->size()),
                       .data = json::Value{{"attachment_count", attachments->size()}},
                       .truncated = written->truncated};
}

}  // namespace read_knowledge_note

// Tries the full note first and, if it is too long, searches for the longest body that fits
// together with the notice. The markdown is moved out before the writer is built and is passed to
// it again for each attempt.
Result<WrittenKnowledgeNote> write_knowledge_note_within(KnowledgeNoteResult result, std::size_t budget) {
  std::string body = std::move(result.markdown);
  read_knowledge_note::NoteWriter writer(result);
  auto whole = writer.write(body);
  if (!whole) return fail(whole.error());
  // A note that fits goes out after a single write, with no warning and no notice.
  if (core::count_chars(*whole) <= budget) return WrittenKnowledgeNote{std::move(*whole), false, writer.writes()};

  // Must precede the search, so that the warning's own length is part of each size measured.
  writer.add_warning(kKnowledgeNoteTruncationWarning);
  const std::vector<std::size_t> boundaries = read_knowledge_note::char_boundaries(body);
  std::optional<std::string> best;
  std::size_t low = 0;
  std::size_t high = boundaries.size() - 1;
  // Binary search over the number of characters kept; it relies on the output growing with the
  // body. For 10 characters of which 7 fit, it tries 5, 8, 6 and 7, and `best` ends with 7.
  while (low <= high) {
    const std::size_t kept = low + (high - low) / 2;
    // Each candidate is serialized and measured, because escaping changes lengths: a line break in
    // the body takes two characters in the JSON. Cutting at a boundary keeps multi-byte characters
    // whole.
    auto candidate = writer.write(body.substr(0, boundaries[kept]) + std::string(kKnowledgeNoteTruncationNotice));
    if (!candidate) return fail(candidate.error());
    if (core::count_chars(*candidate) <= budget) {
      best = std::move(*candidate);
      low = kept + 1;
    } else {
      // `high` is unsigned, so taking 1 from 0 would wrap to a huge value and keep the loop going
      // past the end of the list.
      if (kept == 0) break;
      high = kept - 1;
    }
  }
  if (!best) {
    // Nothing fits even with no body: the empty body, whatever its length.
    auto fallback = writer.write("");
    if (!fallback) return fail(fallback.error());
    best = std::move(*fallback);
  }
  // The fallback is returned even if it exceeds the budget, so a caller cannot take the budget as
  // a hard ceiling.
  return WrittenKnowledgeNote{std::move(*best), true, writer.writes()};
}

ToolDefinition read_knowledge_note_tool_definition() {
  return {"read_knowledge_note",
          "Read one non-inlined knowledge note and discover its sendable attachments, including explicitly referenced "
          "local files. Never call this for the built-in About Me or FAQ roles: their full bodies and usable "
          "attachment_ref values are already provided before the first model turn. Returns opaque run-scoped "
          "attachment_ref values.",
          schema_object({{"location",
                          schema_string("Non-inlined knowledge-note location exactly as listed in the knowledge index, "
                                        "or the exact memory/knowledge/<archived title>.md path when the user "
                                        "explicitly names that archived title. Never use this for the built-in About "
                                        "Me or FAQ roles because their bodies and usable attachment_ref values are "
                                        "already provided.")}},
                        {"location"})};
}

std::shared_ptr<const AgentTool> make_read_knowledge_note_tool() {
  return std::make_shared<read_knowledge_note::ReadKnowledgeNoteTool>();
}

}  // namespace orvane::agent
