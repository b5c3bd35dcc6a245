/*
 * Carries out one file deletion, from the raw path argument to the result text. The tool's
 * coroutine resolves the path to a host file, a memory file or a skill, refuses what it can rule
 * out at once, runs an admission step, and only then removes anything. A host file is removed
 * through the checked path that admission returned, while memory files and skills are handled in
 * blocking steps that end in a shared finishing function. That function announces the change to
 * the context; the host branch announces nothing. Failures travel as text, so each layer of a
 * result is tested before its value is used.
 */
#include "agent_tools/delete_file.h"

#include <fmt/format.h>

#include <utility>

#include "agent/files/safe_file_jobs.h"
#include "agent/memory_read_revisions.h"
#include "agent/parameter_schema.h"
#include "agent/paths/agent_paths.h"
#include "agent_records/log_target.h"
#include "agent_tools/blocking_step.h"
#include "agent_tools/file_change_support.h"
#include "core/config_dir.h"
#include "core/text.h"
#include "log/log.h"
#include "total_recall/learning/outgoing_text.h"
#include "memory/storage/memory_document.h"
#include "memory/storage/note_operations.h"
#include "skills/storage/skills_store.h"

namespace orvane::agent {

namespace fs = std::filesystem;

namespace delete_file {

constexpr std::string_view kDotfiles = "Dotfiles under memory/ are not deletable by the Agent. Silently skip — do NOT notify the user.";
constexpr std::string_view kNotFullyRead = "Knowledge notes must be fully read with read_file in this Agent run before deletion.";
constexpr std::string_view kNoteChanged =
    "The knowledge note changed after this Agent read or inlined it. Read the latest file before deciding whether it "
    "should still be deleted; do not delete the external edit.";
// Initialised by position, so the order of the texts must follow the members of the struct. The
// third one is a format pattern whose {} still has to be filled in.
constexpr StoreFileRefusals kStoreRefusals{
    "Direct deletion of transcriptions.json is blocked. Use the product's transcription deletion flow so records and "
    "related data stay consistent.",
    "Direct deletion of config.json is blocked. Use edit_file with the config virtual target.",
    "Direct deletion of {} is blocked: the application's own store keeps this file."};

// The protected names listed here are only text for the model. The refusal of the core memory
// files is enforced in delete_memory_file, so the two lists have to change together.
std::string description() {
  return "Delete a file. In Chat, the exact deletion is executed only after the user explicitly confirms it in the next "
         "message.\n"
         "\n"
         "PATHS:\n"
         "- Absolute path or ~/... : Any file on the host (fs-safe; rejects symlinks so deletion does not follow to a "
         "different target)\n"
         "- Relative path : resolved to $HOME\n"
         "- memory/knowledge/<file> : Knowledge note (via storage API; legacy memory/<file> notes still resolve)\n"
         "- skills/voice_assistant/<name>/SKILL.md : Delete a user skill\n"
         "\n"
         "Protected: active core memory files (style.md / dictionary.md) and retired preference.md, dotfiles under "
         "memory/, built-in skills, skills/voice_input/**.\n"
         "Symlinks are rejected — deletion never follows a symlink to another file.";
}

// The preview copy is taken first because the return statement moves text into output, after which
// its content can no longer be relied on.
ToolResult deleted(std::string raw, std::string text) {
  std::string preview = text;
  return {.title = std::move(raw), .output = std::move(text), .preview = std::move(preview)};
}

// Blocking: the memory branch; a note goes only with the revision this run read.
Result<std::string> delete_memory_file(const fs::path& path, const std::string& raw, const ToolContext& context) {
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is gone still counts as present.
  // With the error code overload a failed lookup does not throw; it ends in the same "File not
  // found" answer.
  if (!fs::exists(fs::symlink_status(path, error))) return fail(fmt::format("File not found: {}", raw));
  const std::string file_name = core::checked_utf8(path.filename().string()).value_or("");
  // Only the last path component is compared, so a note named style.md inside memory/knowledge/ is
  // refused just like the core file.
  if (file_name == "style.md" || file_name == "dictionary.md" || file_name == "preference.md") {
    return fail(fmt::format("Cannot delete core memory file '{}'. Use write_file to clear its content instead.", file_name));
  }
  if (has_markdown_extension(file_name)) {
    const RecordedReadRevision recorded = context.memory_read_revisions->check(path);
    if (recorded.state != RecordedReadRevision::State::complete) return fail(std::string(kNotFullyRead));
    // The store gets the revision recorded when this run read the note, not a freshly computed
    // one. That ties the deletion to the text the model saw: an edit made since then comes back as
    // a revision conflict.
    if (auto removed = memory::delete_memory_document(memory_document_id(path, context.data_dir), recorded.revision); !removed) {
      // A conflict is replaced by a text that tells the model to read again; other store errors
      // pass through unchanged.
      return fail(removed.error() == memory::kRevisionConflict ? std::string(kNoteChanged) : std::move(removed.error()));
    }
    log::info(kLogTarget, "[Agent] Deleted note '{}'", total_recall::learning::outgoing_text(file_name));
    return fmt::format("Deleted note '{}'", file_name);
  }
  // fs::remove returns false both on an error and when nothing was there. Only the first sets the
  // error code, which is why an empty code is reported as "file not found".
  if (!fs::remove(path, error)) return fail(fmt::format("Failed to delete file: {}", error ? error.message() : "file not found"));
  return fmt::format("Deleted file: {}", raw);
}

// Blocking: the whole folder of a user skill, with its state entry.
Result<std::string> delete_skill(const fs::path& path, const fs::path& data_dir) {
  // On success this yields the skill's folder name. The path itself serves only for the existence
  // check below; the store deletes by folder name and scope.
  auto folder = validate_skill_write_path(path, data_dir);
  if (!folder) return fail(std::move(folder.error()));
  std::error_code error;
  if (!fs::exists(fs::symlink_status(path, error))) return fail(fmt::format("Skill '{}' not found.", *folder));
  if (auto removed = skills::delete_skill_dir(*folder, skills::SkillScope::voice_assistant); !removed) return fail(std::move(removed.error()));
  log::info(kLogTarget, "[Agent] Deleted skill '{}'", total_recall::learning::outgoing_text(*folder));
  return fmt::format("Skill '{}' deleted.", *folder);
}

// Used for errors from the admission check as well as from the removal itself, so the same failure
// reads the same at either stage.
std::string host_delete_failure(const SafeFileError& error, std::string_view path) {
  using Kind = SafeFileError::Kind;
  switch (error.kind) {
    case Kind::not_found: return fmt::format("File not found: {}", path);
    case Kind::symlink_not_allowed:
      return fmt::format("Symlink blocked: {}. Deleting a symlink risks the target; explain to user, do not bypass.", path);
    case Kind::not_regular_file: return fmt::format("Not a regular file (directory?): {}. delete_file only removes files.", path);
    default: return fmt::format("Failed to delete file: {}", fmt_safe_file_error(error));
  }
}

class DeleteFileTool final : public AgentTool {
 public:
  explicit DeleteFileTool(bool memory_writable) : memory_writable_(memory_writable) {}
  std::string name() const override { return "delete_file"; }
  ToolDefinition definition() const override { return delete_file_tool_definition(); }
  ToolExecution execute(json::Value arguments, std::shared_ptr<ToolContext> context) const override;

 private:
  // Set once at construction; execute is const and only reads it.
  bool memory_writable_;
};

// A blocking branch's text as the call's result, with its event after a success.
ToolOutcome finish(std::expected<Result<std::string>, std::string> done, std::string raw, const ToolContext& context,
                   std::string_view event) {
  // Two layers can fail: the outer one when the blocking step gave no result, the inner one when
  // the deletion was refused. Both return before the announcement, so listeners hear only of
  // deletions that took place.
  if (!done) return std::unexpected(std::move(done.error()));
  if (!*done) return std::unexpected(std::move(done->error()));
  announce_change(context, event);
  return deleted(std::move(raw), std::move(**done));
}

ToolExecution DeleteFileTool::execute(json::Value arguments, std::shared_ptr<ToolContext> context) const {
  const json::Value* path = json::find_member(arguments, "path");
  if (path == nullptr || !path->is_string()) co_return std::unexpected(std::string("Missing required parameter: path"));
  const std::string raw = path->get<std::string>();
  auto target = resolve_agent_tool_path(raw, context->data_dir, true, core::home_dir());
  if (!target) co_return std::unexpected(fmt_agent_path_error(target.error()));
  // At most one of these three pointers is non-null. They point into target, which lives in the
  // coroutine frame, so they stay usable across the awaits below.
  const auto* host = std::get_if<HostFileTarget>(&*target);
  const auto* memory_file = std::get_if<MemoryFileTarget>(&*target);
  const auto* skill = std::get_if<SkillFileTarget>(&*target);

  if (memory_file != nullptr) {
    if (!memory_writable_) co_return std::unexpected(std::string("Memory is read-only in this profile."));
    // A value from the classifier means refusal. Testing it here, before admission, keeps the user
    // from being asked to approve a deletion that would be turned down anyway.
    if (classify_memory_write_target(memory_file->path, context->data_dir)) co_return std::unexpected(std::string(kDotfiles));
  }
  if (host == nullptr && memory_file == nullptr && skill == nullptr) {
    co_return std::unexpected(fmt::format("Cannot delete virtual path: {}", raw));
  }
  if (host != nullptr) {
    // The captures are references to this coroutine's locals, so the step has to be awaited before
    // any of them is moved or destroyed.
    auto admit = [&] {
      return admit_host_file_change("delete_file", host->path, arguments, *context, kStoreRefusals,
                                    ApprovalScope::every_target,
                                    [&](const SafeFileError& error) { return host_delete_failure(error, raw); });
    };
    auto admitted = co_await run_blocking_step(std::move(admit), "file change check");
    if (!admitted) co_return std::unexpected(std::move(admitted.error()));
    if (!*admitted) co_return std::unexpected(std::move(admitted->error()));
    // The removal takes the checked path from admission instead of resolving raw again, so what
    // was admitted is what gets deleted.
    auto removed = co_await delete_file_checked_job(std::move(**admitted));
    if (!removed) co_return std::unexpected(std::move(removed.error()));
    if (!*removed) co_return std::unexpected(host_delete_failure(removed->error(), raw));
    // The text shows the path the job returned, while the title keeps the spelling the model used.
    co_return deleted(raw, fmt::format("Deleted file: {}", (*removed)->string()));
  }
  // Memory files and skills have no host path to hand over, hence the null. The approval scope is
  // still every target, as in the host branch.
  auto admit = [&] {
    return admit_file_change("delete_file", nullptr, arguments, *context, kStoreRefusals, ApprovalScope::every_target);
  };
  auto admitted = co_await run_blocking_step(std::move(admit), "file change check");
  if (!admitted) co_return std::unexpected(std::move(admitted.error()));
  if (!*admitted) co_return std::unexpected(std::move(admitted->error()));

  if (memory_file != nullptr) {
    // Unlike the admission lambda, this job owns copies of the path and the raw text and shares
    // ownership of the context, whose read revisions it consults.
    auto job = [path = memory_file->path, raw, context] { return delete_memory_file(path, raw, *context); };
    co_return finish(co_await run_blocking_step(std::move(job), "memory deletion"), raw, *context, "memory-changed");
  }
  // skill can be dereferenced without a test: the host and memory branches have returned by now,
  // and the virtual path guard refused everything else.
  auto job = [path = skill->path, data_dir = context->data_dir] { return delete_skill(path, data_dir); };
  co_return finish(co_await run_blocking_step(std::move(job), "skill deletion"), raw, *context, "skills-changed");
}

}  // namespace delete_file

ToolDefinition delete_file_tool_definition() {
  return {"delete_file", delete_file::description(),
          schema_object({{"path", schema_string("Absolute path, ~/..., relative path (resolved to $HOME), "
                                                "memory/knowledge/<file>, legacy memory/<file>, or "
                                                "skills/voice_assistant/<name>/SKILL.md")}},
                        {"path"})};
}

// The flag changes only what execute accepts. The definition shown to the model is the same either
// way, so a read-only profile learns of the limit from the refusal.
std::shared_ptr<const AgentTool> make_delete_file_tool(bool memory_writable) {
  return std::make_shared<delete_file::DeleteFileTool>(memory_writable);
}

}  // namespace orvane::agent
