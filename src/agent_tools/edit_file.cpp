/*
 * Replaces one passage of text in a host file, a memory file or a skill, or sets one configuration
 * field. The tool resolves the path to a kind of target and passes the call to the matching
 * coroutine. The text edits share one shape: read the current content, match old_text, build the
 * new text in memory, then save it guarded by the file identity, the content revision or a lock
 * held since the read. Memory edits work on a masked view and put the stored values back before
 * saving. A process-wide hook, guarded by a mutex, runs between read and write for host and memory
 * files.
 */
#include "agent_tools/edit_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "agent/files/safe_file_jobs.h"
#include "agent/memory_read_revisions.h"
#include "agent/parameter_schema.h"
#include "agent/paths/agent_paths.h"
#include "agent_tools/blocking_step.h"
#include "agent/outbound_consent.h"
#include "agent/outside_content.h"
#include "agent_tools/file_change_support.h"
#include "core/credential_files.h"
#include "config/store/config_transactions.h"
#include "core/config_dir.h"
#include "core/text.h"
#include "memory/parser/frontmatter.h"
#include "memory/storage/core_memory.h"
#include "memory/storage/memory_document.h"
#include "memory/storage/note_operations.h"
#include "skills/parser/skill_file.h"
#include "skills/storage/skills_state.h"
#include "skills/storage/skills_store.h"
#include "state/app_state.h"
#include "total_recall/learning/outgoing_text.h"

namespace orvane::agent {

namespace fs = std::filesystem;

namespace edit_file {

constexpr std::string_view kRetired =
    "memory/preference.md and memory/user.md have been retired; edit communication style in memory/style.md, or save "
    "background as a knowledge note under memory/knowledge/";
constexpr std::string_view kHostLocked =
    "Host file access is locked for this run: the user's command did not mention any file, folder, or path. Do not "
    "retry with other paths. The knowledge base (memory/...) remains editable; if the task needs that file, notify the "
    "user to name it explicitly.";
constexpr std::string_view kMemoryMarker =
    "This is a system marker or legacy file under memory/ and not editable by the Agent. Silently skip and proceed — do "
    "NOT notify the user.";
constexpr std::string_view kMarkdownOnly =
    "Only Markdown knowledge files can be edited under memory/. Managed attachments are changed through the knowledge "
    "editor.";
constexpr StoreFileRefusals kStoreRefusals{
    "Direct edits to transcriptions.json are blocked. Use the product's transcription-history flows so the managed "
    "store stays consistent.",
    "Direct edits to config.json are blocked. Use edit_file with the config virtual target.",
    "Direct edits to {} are blocked: the application's own store keeps this file."};

// Guards the hook below, which is shared by the whole process: installing, clearing and copying it
// all happen under this lock.
std::mutex hook_mutex;
std::function<void(const fs::path&)> between_read_and_write;

// The hook is copied under the lock and called after its release. A hook that installs or clears
// another one would otherwise block on the mutex its own caller holds.
void run_hook(const fs::path& path) {
  std::function<void(const fs::path&)> hook;
  {
    std::lock_guard lock(hook_mutex);
    hook = between_read_and_write;
  }
  if (hook) hook(path);
}

// Built from the same array that edit_config checks against, so the description, the refusal text
// and the check itself cannot drift apart. The separator goes in front of every field but the
// first: a and b give "a, b".
std::string allowed_fields() {
  std::string list;
  for (const std::string_view field : kEditableConfigFields) list += (list.empty() ? "" : ", ") + std::string(field);
  return list;
}

std::string description() {
  return "Edit a file or app configuration.\n"
         "\n"
         "MODE 1 — File edit: path + old_text + new_text\n"
         "path can be: absolute path, ~/..., relative path (resolved to $HOME), memory/... (knowledge notes under "
         "memory/knowledge/, plus style.md and dictionary.md), or skills/voice_assistant/<name>/SKILL.md. old_text must "
         "match exactly once. read_file returns raw file content for real text files, so copy only the actual file text, "
         "not truncation notices or surrounding tool output. Keep old_text as small as possible while still unique. In "
         "Chat, edits inside the dedicated Assistant workspace and temporary area run directly; other host-path edits "
         "require exact confirmation. Host paths are opened via fs-safe (symlink / too-large rejected).\n"
         "\n"
         "MODE 2 — Config edit: path='config' + field + value\n"
         "Allowed fields: " +
         allowed_fields();
}

// Null stands for a missing member and for one that is not a string, so callers report a number as
// a missing parameter. The pointer leads into arguments and is valid only while that object is
// neither moved nor changed.
const std::string* string_member(const json::Value& arguments, std::string_view key) {
  const json::Value* value = json::find_member(arguments, key);
  return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

// old_text and new_text of a file edit; `what` is "file" or "skill".
std::expected<std::pair<std::string, std::string>, std::string> replacement_of(const json::Value& arguments, std::string_view what) {
  // Only absence or a wrong type is refused here. An empty new_text is accepted, which is how a
  // passage is removed without a substitute. The pair holds copies, so it does not depend on
  // arguments afterwards.
  const std::string* old_text = string_member(arguments, "old_text");
  if (old_text == nullptr) return std::unexpected(fmt::format("Missing required parameter 'old_text' for {} editing", what));
  const std::string* new_text = string_member(arguments, "new_text");
  if (new_text == nullptr) return std::unexpected(fmt::format("Missing required parameter 'new_text' for {} editing", what));
  return std::pair{*old_text, *new_text};
}

// Shared by the admission check, the host read and the memory read. The tail is appended directly
// after the full stop: a size of 300 with a limit of 200 gives "300 bytes (max 200)." and then the
// tail. Memory files pass an empty tail, since the shell advice is meant for host files.
std::string read_failure(const SafeFileError& error, std::string_view path, std::string_view too_large_tail) {
  using Kind = SafeFileError::Kind;
  switch (error.kind) {
    case Kind::not_found: return fmt::format("File not found: {}", path);
    case Kind::symlink_not_allowed: return fmt::format("Symlink blocked: {}. Explain to the user; do not use shell to bypass.", path);
    case Kind::not_regular_file: return fmt::format("Not a regular file: {}", path);
    case Kind::too_large: return fmt::format("File too large for edit_file: {} bytes (max {}).{}", error.size, error.max_bytes, too_large_tail);
    default: return fmt::format("Failed to read file: {}", fmt_safe_file_error(error));
  }
}

// The leading space is needed because the text is joined straight onto the preceding sentence.
constexpr std::string_view kShellHint = " For large files use shell: `sed -i` / Windows equivalents.";

ToolResult file_edited(const std::string& raw) {
  return {.title = raw, .output = fmt::format("File edited successfully: {} (1 replacement made)", raw), .preview = "Edited " + raw};
}

// The parameters are taken by value so that they live in the coroutine frame; references to the
// caller's objects could dangle once this coroutine suspends.
ToolExecution edit_host_file(std::string raw, CheckedPath path, json::Value arguments, std::shared_ptr<ToolContext> context) {
  // Both conditions are needed to refuse: a locked run may still edit when the command text
  // mentions a host path. The test comes before the read, so a refused call learns nothing about
  // the file's content.
  if (context->host_access_locked && !command_mentions_host_path(context->command_text())) {
    co_return std::unexpected(std::string(kHostLocked));
  }
  auto texts = replacement_of(arguments, "file");
  if (!texts) co_return std::unexpected(std::move(texts.error()));
  // path is copied here because the consent step, the hook and the final write still need it; only
  // the write moves it away.
  auto read = co_await read_text_file_for_replace_job(path);
  if (!read) co_return std::unexpected(std::move(read.error()));
  if (!*read) co_return std::unexpected(read_failure(read->error(), raw, kShellHint));
  // An edit that does not match shows the file's text.
  note_outside_content(*context);
  // An edit that does not match shows the file: one that holds a private key is not shown.
  if (core::holds_private_key_block((*read)->text)) co_return std::unexpected(fmt::format(fmt::runtime(kSignInCredentials), raw));
  // Despite its name, this call returns the whole edited text on success and the refusal as the
  // error. Nothing is written yet, so a failed match leaves the file as it was.
  auto edited = edit_no_match_error((*read)->text, raw, texts->first, texts->second);
  if (!edited) co_return std::unexpected(std::move(edited.error()));
  // Asked only after the replacement is known to apply, so an edit that does not match never gets
  // this far. It receives the new passage, not the whole file.
  auto consented = co_await consent_to_shared_write(*context, arguments, "edit_file", path.path, texts->second);
  if (!consented) co_return std::unexpected(std::move(consented.error()));
  // Placed after the last check and directly before the write, so a change the hook makes to the
  // file falls into the window that the identity comparison covers.
  run_hook(path.path);
  // Written only over the very file that was read: a change made since is refused, never overwritten.
  auto written = co_await write_file_checked_job(std::move(path), std::move(*edited), (*read)->identity);
  if (!written) co_return std::unexpected(std::move(written.error()));
  // The write compares against the identity taken at the read, so a file swapped in between ends
  // here as an error. The two special cases both mean that the path changed after a successful
  // read.
  if (!*written) {
    const SafeFileError& error = written->error();
    switch (error.kind) {
      case SafeFileError::Kind::symlink_not_allowed:
        co_return std::unexpected(
            fmt::format("Symlink blocked during write: {}. Should not happen after read succeeded (concurrent swap?).", raw));
      case SafeFileError::Kind::identity_changed:
        co_return std::unexpected(fmt::format("Path identity changed during write: {} (possible TOCTOU)", raw));
      default: co_return std::unexpected(fmt::format("Failed to write file: {}", fmt_safe_file_error(error)));
    }
  }
  co_return file_edited(raw);
}

// Blocking: the edited text saved through the memory store against the revision it was read at.
Result<memory::MemoryDocument> save_memory_edit(const fs::path& path, const std::string& file_name, const std::string& edited,
                                                const std::string& revision, const fs::path& data_dir) {
  // The edited text is split again because the store takes body and description separately. For
  // the two core files only the body is passed on, so front matter in the edit is not saved with
  // them.
  const memory::NoteFrontmatter parsed = memory::parse_note_frontmatter(edited);
  // The core names have to be tested before the extension: they end in .md too and would otherwise
  // be saved as ordinary notes.
  if (file_name == "style.md") return memory::save_core_memory(memory::MemoryType::style, parsed.body, revision);
  if (file_name == "dictionary.md") return memory::save_core_memory(memory::MemoryType::dictionary, parsed.body, revision);
  if (!has_markdown_extension(file_name)) return fail(std::string(kMarkdownOnly));
  // The revision is the one computed at the read, which lets the store turn down the save if the
  // note has changed in the meantime.
  return memory::write_memory_document_checked(memory_document_id(path, data_dir), parsed.body, parsed.description, revision);
}

ToolExecution edit_memory_file(std::string raw, fs::path path, json::Value arguments, std::shared_ptr<ToolContext> context) {
  const std::string file_name = core::checked_utf8(path.filename().string()).value_or("");
  // Checked before anything is read, so a retired name gets this advice whether or not such a file
  // still exists.
  if (file_name == "user.md" || file_name == "preference.md") co_return std::unexpected(std::string(kRetired));
  auto texts = replacement_of(arguments, "file");
  if (!texts) co_return std::unexpected(std::move(texts.error()));
  auto read = co_await read_text_file_capped(path);
  if (!read) co_return std::unexpected(std::move(read.error()));
  if (!*read) co_return std::unexpected(read_failure(read->error(), raw, ""));
  // Computed from the stored text, not from the masked view used below. The save is checked
  // against the stored file, and a revision of the masked text would not describe it.
  const std::string revision = memory::content_revision(**read);
  // The model read the file masked (read_file): the edit applies to that
  // view, and each masked line it keeps is written back as stored.
  const auto kind = total_recall::learning::stored_text_of(file_name);
  // Matching runs on the masked view because that is what the model copied old_text from. For a
  // line with a hidden value, old_text has to contain the mask; the stored value itself is not in
  // the text being searched.
  auto edited = edit_no_match_error(total_recall::learning::outgoing_numbered_text(**read, kind), raw, texts->first,
                                    texts->second);
  if (!edited) co_return std::unexpected(std::move(edited.error()));
  // edited still contains masks at this point and must not be saved as it is, or the masks would
  // replace the real values. The original text supplies what they stand for, and a failed restore
  // ends the edit with nothing written.
  auto restored = total_recall::learning::with_hidden_values_restored(*edited, **read, kind);
  if (!restored) co_return std::unexpected(std::move(restored.error()));
  // Compares the restored text with the stored one once more. If a hidden value is no longer
  // there, for instance because the replacement cut out its line, the edit is refused rather than
  // losing a value the model could not see.
  if (const auto dropped = total_recall::learning::dropped_hidden_values(*restored, **read, kind); !dropped.empty())
    co_return std::unexpected(total_recall::learning::dropped_values_refusal(dropped));
  run_hook(path);
  // The job owns everything it uses. restored is moved in, so it must not be read after this
  // point.
  auto save = [path, file_name, edited = std::move(*restored), revision,
               data_dir = context->data_dir] {
    return save_memory_edit(path, file_name, edited, revision, data_dir);
  };
  auto saved = co_await run_blocking_step(std::move(save), "memory edit");
  if (!saved) co_return std::unexpected(std::move(saved.error()));
  // Store errors go through the conflict helper, so that a revision mismatch reaches the model as
  // advice and not as a bare error code.
  if (!*saved) co_return std::unexpected(edit_conflict_message(saved->error()));
  // The run's own save changes the revision. Without this record, a later delete_file in the same
  // run would compare the note with the revision from before the edit and refuse it as changed.
  context->memory_read_revisions->record(path, (*saved)->revision);
  announce_change(*context, "memory-changed");
  co_return file_edited(raw);
}

// Blocking: the skill's SKILL.md with one replacement, saved through the skills store.
Result<std::string> edit_skill_file(const fs::path& path, const std::string& raw, const std::string& old_text,
                                    const std::string& new_text, const fs::path& data_dir) {
  // Yields the folder name, which from here on is the identity of the skill: it is used for the
  // state lookup, for the entry and for the write.
  auto folder = validate_skill_write_path(path, data_dir);
  if (!folder) return fail(std::move(folder.error()));
  // Held from the read to the write: a save from the skills page meanwhile is not overwritten.
  const auto held = skills::lock_skills_state();
  std::error_code error;
  if (!fs::exists(fs::symlink_status(path, error))) return fail(fmt::format("Skill '{}' not found. Use write_file to create it.", *folder));
  auto current = read_file_text_checked(path, false, 0);
  if (!current) return fail(fmt::format("Failed to read SKILL.md: {}", fmt_safe_file_error(current.error())));
  auto edited = edit_no_match_error(*current, raw, old_text, new_text, kSkillMatchTexts);
  if (!edited) return fail(std::move(edited.error()));
  // The result is parsed before it is saved, so an edit that breaks the YAML block is reported and
  // the stored SKILL.md stays untouched.
  auto parsed = skills::parse_skill_front_matter(*edited);
  if (!parsed) {
    return fail(fmt::format("Resulting SKILL.md has invalid frontmatter: {}. The YAML block at the top must be preserved.", parsed.error()));
  }
  // The name in the front matter has to equal the folder once surrounding white space is trimmed.
  // For a folder "notes", a name of " notes " passes, while "notes2" is refused because the two
  // would no longer point to the same skill.
  const std::string name(core::trim_white_space(parsed->meta.name));
  if (name != *folder) {
    return fail(fmt::format("Cannot change skill name via edit_file (frontmatter `name: \"{}\"` would desync from directory "
                            "name \"{}\"). To rename, delete_file the old path and write_file at the new path.",
                            name, *folder));
  }
  // Read while the lock is held, so the enabled flag cannot change between this lookup and the
  // write that stores it again.
  const skills::SkillStateMap states = skills::read_skills_state();
  const auto state = states.find(skills::skill_state_key(*folder, skills::SkillScope::voice_assistant));
  // A skill without a state entry counts as disabled. Editing therefore keeps the present setting
  // and never switches a skill on.
  const bool enabled = state != states.end() && state->second.enabled;
  // The entry is rebuilt from the parsed parts, not from the raw text. The folder name is used in
  // place of the parsed name, which the check above showed to be equal apart from white space.
  const skills::SkillEntry skill{.name = *folder,
                                 .description = parsed->meta.description,
                                 .content = parsed->body,
                                 .scope = skills::SkillScope::voice_assistant,
                                 .enabled = enabled,
                                 .source = skills::SkillSource::user};
  // The held lock is handed to the write, so reading, checking and saving form one step under a
  // single lock. Releasing it earlier would let another save slip in between.
  if (auto written = skills::write_skill_held(skill, *folder, held); !written) return fail(std::move(written.error()));
  return fmt::format("Skill '{}' edited (enabled={}).", *folder, enabled);
}

ToolExecution edit_skill(std::string raw, fs::path path, json::Value arguments, std::shared_ptr<ToolContext> context) {
  auto texts = replacement_of(arguments, "skill");
  if (!texts) co_return std::unexpected(std::move(texts.error()));
  // texts and path are moved into the job, but raw is copied because the result title needs it
  // after the await.
  auto edit = [path = std::move(path), raw, texts = std::move(*texts), data_dir = context->data_dir] {
    return edit_skill_file(path, raw, texts.first, texts.second, data_dir);
  };
  auto edited = co_await run_blocking_step(std::move(edit), "skill edit");
  if (!edited) co_return std::unexpected(std::move(edited.error()));
  if (!*edited) co_return std::unexpected(std::move(edited->error()));
  announce_change(*context, "skills-changed");
  co_return ToolResult{.title = raw, .output = **edited, .preview = **edited};
}

// The pointers to field and value stay usable after the await because arguments is a by-value
// parameter kept in this coroutine's frame and is not moved here.
ToolExecution edit_config(json::Value arguments, std::shared_ptr<ToolContext> context) {
  const std::string* field = string_member(arguments, "field");
  if (field == nullptr) co_return std::unexpected(std::string("Missing required parameter 'field' for config editing"));
  // Only the presence of the member is tested, not its type: true, 3 or a JSON null all go on to
  // the update.
  const json::Value* value = json::find_member(arguments, "value");
  if (value == nullptr) co_return std::unexpected(std::string("Missing required parameter 'value' for config editing"));
  // The full dotted field path has to match an entry exactly. Naming a parent such as
  // "ai.correction" does not open up the fields beneath it.
  if (std::find(kEditableConfigFields.begin(), kEditableConfigFields.end(), *field) == kEditableConfigFields.end()) {
    co_return std::unexpected(fmt::format("Config field '{}' is not editable. Allowed fields: {}", *field, allowed_fields()));
  }
  if (!context->app_state) co_return std::unexpected(std::string("Application state is not available"));
  // Changes go through the config update function on the live configuration. The field and the
  // value are copied, so the job does not read from arguments.
  auto update = [live = context->app_state->config, field = *field, value = *value] {
    return config::update_config_for_tool(*live, "agent.edit_config", field, value);
  };
  auto updated = co_await run_blocking_step(std::move(update), "config edit");
  if (!updated) co_return std::unexpected(std::move(updated.error()));
  if (!*updated) co_return std::unexpected(std::move(updated->error()));
  // dump writes the value as JSON, which makes its type visible: a boolean appears as true, the
  // string as "true" with its quotes.
  co_return ToolResult{.title = "config",
                       .output = fmt::format("Config updated: {} = {}", *field, value->dump()),
                       .preview = "Updated config: " + *field};
}

class EditFileTool final : public AgentTool {
 public:
  explicit EditFileTool(bool memory_writable) : memory_writable_(memory_writable) {}
  std::string name() const override { return "edit_file"; }
  ToolDefinition definition() const override { return edit_file_tool_definition(); }
  ToolExecution execute(json::Value arguments, std::shared_ptr<ToolContext> context) const override;

 private:
  bool memory_writable_;
};

// Dispatches by target kind. Host files pass an admission step first, memory files are tested for
// write access and reserved names, and skills and config go straight to their own coroutines,
// which do their own checking.
ToolExecution EditFileTool::execute(json::Value arguments, std::shared_ptr<ToolContext> context) const {
  const std::string* path = string_member(arguments, "path");
  if (path == nullptr) co_return std::unexpected(std::string("Missing required parameter: path"));
  // A copy is needed because path points into arguments, which is moved into the chosen branch
  // while raw is still in use.
  const std::string raw = *path;
  auto target = resolve_agent_tool_path(raw, context->data_dir, true, core::home_dir());
  if (!target) co_return std::unexpected(fmt_agent_path_error(target.error()));

  if (const auto* host = std::get_if<HostFileTarget>(&*target)) {
    // Captures by reference, so the step has to finish before arguments is moved into
    // edit_host_file. The narrower approval scope lets edits inside the workspace run without a
    // question, whereas delete_file asks for every target.
    auto admit = [&] {
      return admit_host_file_change("edit_file", host->path, arguments, *context, kStoreRefusals,
                                    ApprovalScope::outside_shell_workspace,
                                    [&](const SafeFileError& error) { return read_failure(error, raw, kShellHint); });
    };
    auto admitted = co_await run_blocking_step(std::move(admit), "file change check");
    if (!admitted) co_return std::unexpected(std::move(admitted.error()));
    if (!*admitted) co_return std::unexpected(std::move(admitted->error()));
    co_return co_await edit_host_file(raw, std::move(**admitted), std::move(arguments), std::move(context));
  }
  if (const auto* memory_file = std::get_if<MemoryFileTarget>(&*target)) {
    // The profile rule comes before the name check, so a read-only profile gets the same answer
    // for every memory path.
    if (!memory_writable_) co_return std::unexpected(std::string("Memory is read-only in this profile."));
    if (classify_memory_write_target(memory_file->path, context->data_dir)) co_return std::unexpected(std::string(kMemoryMarker));
    co_return co_await edit_memory_file(raw, memory_file->path, std::move(arguments), std::move(context));
  }
  if (const auto* skill = std::get_if<SkillFileTarget>(&*target)) {
    co_return co_await edit_skill(raw, skill->path, std::move(arguments), std::move(context));
  }
  if (std::holds_alternative<ConfigTarget>(*target)) co_return co_await edit_config(std::move(arguments), std::move(context));
  co_return std::unexpected(fmt::format("Cannot edit path: {}", raw));
}

}  // namespace edit_file

// Only path is marked as required because the two modes need different members. The rest is
// checked at run time by replacement_of and edit_config, whose messages name the missing one.
ToolDefinition edit_file_tool_definition() {
  return {"edit_file", edit_file::description(),
          schema_object(
              {{"path", schema_string("Absolute path, ~/..., relative path (resolved to $HOME), memory/..., "
                                      "skills/voice_assistant/<name>/SKILL.md, or 'config' for app configuration")},
               {"old_text", schema_string("Exact raw file content to replace. Required for file editing. Must be unique in "
                                          "the original file and must not include truncation notices or other non-file text.")},
               {"new_text", schema_string("Replacement text (required for file editing, not for config)")},
               {"field", schema_string("Config field path to edit (required for config editing, e.g. 'ai.correction.enabled')")},
               {"value", schema_string("New value for the config field (required for config editing)")}},
              {"path"})};
}

std::shared_ptr<const AgentTool> make_edit_file_tool(bool memory_writable) {
  return std::make_shared<edit_file::EditFileTool>(memory_writable);
}

// Replaces whatever hook was set before; hooks are not stacked.
ScopedEditFileHook::ScopedEditFileHook(std::function<void(const fs::path&)> hook) {
  std::lock_guard lock(edit_file::hook_mutex);
  edit_file::between_read_and_write = std::move(hook);
}

// Clears the hook instead of bringing back an earlier one, so two of these objects should not
// overlap: the end of the first would also remove the hook of the second.
ScopedEditFileHook::~ScopedEditFileHook() {
  std::lock_guard lock(edit_file::hook_mutex);
  edit_file::between_read_and_write = nullptr;
}

}  // namespace orvane::agent
