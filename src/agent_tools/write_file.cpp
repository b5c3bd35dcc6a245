/*
 * Replaces the whole content of one target, named by a path argument, and answers with a short
 * confirmation or a refusal the model can act on. execute checks the arguments and size, resolves
 * the path to a kind of target and passes control to the host, memory, skill or notification
 * branch. File work runs in jobs that the coroutine awaits. A host write passes the admission
 * check, the host lock and the consent, in that order. Updates of existing memory files depend on
 * the revision ledger in the tool context, which each such save brings up to date.
 */
#include "agent_tools/write_file.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "agent/files/safe_file_jobs.h"
#include "agent/memory_read_revisions.h"
#include "agent/parameter_schema.h"
#include "agent/paths/agent_paths.h"
#include "agent_records/log_target.h"
#include "agent_tools/blocking_step.h"
#include "agent/outbound_consent.h"
#include "agent_tools/file_change_support.h"
#include "core/config_dir.h"
#include "core/events.h"
#include "core/text.h"
#include "log/log.h"
#include "total_recall/learning/outgoing_text.h"
#include "memory/parser/frontmatter.h"
#include "memory/storage/core_memory.h"
#include "memory/storage/file_text.h"
#include "memory/storage/memory_file_lock.h"
#include "memory/storage/note_operations.h"
#include "skills/builtin/builtin_skills.h"
#include "skills/parser/skill_file.h"
#include "skills/storage/skill_names.h"
#include "skills/storage/skills_state.h"
#include "skills/storage/skills_store.h"

namespace orvane::agent {

namespace fs = std::filesystem;

namespace write_file {

// Names both places that took over, so the model can retry with a valid path.
constexpr std::string_view kRetired =
    "memory/preference.md and memory/user.md have been retired; write communication style into memory/style.md, or "
    "save background as a knowledge note under memory/knowledge/";
constexpr std::string_view kHostLocked =
    "Host file access is locked for this run: the user's command did not mention any file, folder, or path. Do not "
    "retry with other paths. The knowledge base (memory/...) remains writable; if the task needs that file, notify the "
    "user to name it explicitly.";
constexpr std::string_view kMemoryMarker =
    "This is a system marker or legacy file under memory/ and not writable by the Agent. Silently skip and proceed — do "
    "NOT notify the user.";
// The texts are matched to the fields of StoreFileRefusals by position, so their order matters.
constexpr StoreFileRefusals kStoreRefusals{
    "Direct writes to transcriptions.json are blocked. Use the product's transcription-history flows so the managed "
    "store stays consistent.",
    "Direct writes to config.json are blocked. Use edit_file with the config virtual target.",
    "Direct writes to {} are blocked: the application's own store keeps this file."};

// This is what the model is told, written by hand: the limits here must be kept in step with the
// code. The 512 KB stands for kWriteFileMaxContentBytes, 512 × 1024 = 524,288.
std::string description() {
  return "Write content to a file or virtual target.\n"
         "\n"
         "PATHS:\n"
         "- Absolute path or ~/... : Any file on the host (creates or truncates)\n"
         "- Relative path : resolved to $HOME\n"
         "- memory/knowledge/<name>.md : User knowledge-base note. Optionally start with Skill-style frontmatter "
         "`---\\ndescription: \"<when to consult this note>\"\\n---` so the agent can surface a usage hint. `description` "
         "is the only recognized key (other YAML keys are ignored). Omit frontmatter for plain notes. Legacy "
         "memory/<name>.md notes remain readable, but new knowledge should use memory/knowledge/. Before replacing an "
         "existing note, read the whole file with read_file in this run. Partial or stale reads are rejected; use "
         "edit_file for a focused change.\n"
         "- memory/style.md, memory/dictionary.md : Core slots (pure body — any frontmatter you include is silently "
         "dropped).\n"
         "- skills/voice_assistant/<name>/SKILL.md : Create/update a voice-assistant skill (content must start with YAML "
         "frontmatter: `---\\nname: \"<name>\"\\ndescription: \"...\"\\n---`; new skills default to DISABLED for safety)\n"
         "- notification : Show a system notification (write-only)\n"
         "\n"
         "Safety: in Chat, writes inside the dedicated Assistant workspace and temporary area run directly; other "
         "host-path writes require exact confirmation. Host paths are opened via fs-safe (rejects symlinks, atomic "
         "writes). Max content 512 KB. `skills/voice_input/**` and other `skills/` paths are read-only.\n"
         "Not for config writes — use edit_file with the config virtual target instead.";
}

ToolResult confirmation(std::string title, std::string text) {
  // Copied before the text is moved into the output, so both fields hold the same words.
  std::string preview = text;
  return {.title = std::move(title), .output = std::move(text), .preview = std::move(preview)};
}

// The first heading, else the first non-blank line (47 characters and "..." past 50), else the file name.
std::string new_note_title(std::string_view body, std::string_view file_name) {
  // The views point into body, which must outlive them; the title is copied out on return.
  std::vector<std::string_view> lines;
  // The bound includes body.size(), so an empty body still gives one empty line. For "a\n" the
  // lines are "a" and "", then start becomes 3 and the loop ends.
  for (std::size_t start = 0; start <= body.size();) {
    // A last line without a newline gives npos, which the minimum turns into the end of the body.
    const std::size_t end = std::min(body.find('\n', start), body.size());
    std::string_view line = body.substr(start, end - start);
    // Drops the carriage return of a Windows line ending.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  // The whole body is searched for a heading before plain text is considered, so a heading further
  // down wins over an opening sentence. No space is needed after the marks: "#tag" gives "tag".
  for (const std::string_view line : lines) {
    std::string_view heading = core::trim_white_space(line);
    if (!heading.starts_with('#')) continue;
    // For a line of marks alone, such as "###", the search gives npos; clamping it removes the
    // whole line and the search goes on.
    heading.remove_prefix(std::min(heading.find_first_not_of('#'), heading.size()));
    heading = core::trim_white_space(heading);
    if (!heading.empty()) return std::string(heading);
  }
  // Reached when no line gave a heading text. A body of just "###" therefore ends up with "###" as
  // its title.
  for (const std::string_view line : lines) {
    const std::string_view text = core::trim_white_space(line);
    if (text.empty()) continue;
    // Counted in characters, not bytes. Exactly 50 are kept whole; 51 become 47 and three dots,
    // which is 50 again.
    if (core::count_chars(text) <= 50) return std::string(text);
    return core::truncate_chars(text, 47) + "...";
  }
  // Reached when the body is blank. The name "my_note-2.md" gives "my note 2", and a doubled
  // ending such as "a.md.md" loses both.
  std::string name(file_name);
  while (name.ends_with(".md")) name.resize(name.size() - 3);
  std::replace(name.begin(), name.end(), '_', ' ');
  std::replace(name.begin(), name.end(), '-', ' ');
  return name;
}

// Blocking. The body and description into a new note named after its title;
// a note whose body cannot be written is removed again, never left empty.
ToolOutcome create_note(std::string_view file_name, const memory::NoteFrontmatter& parsed, std::size_t chars) {
  // The title comes from the body first, so the note may be stored under another name than the one
  // in the requested path.
  const std::string title = new_note_title(parsed.body, file_name);
  // Creation and content are two steps: the store first makes an empty note and hands back its id
  // and revision, and the write below fills it.
  auto created = memory::create_knowledge_note(title);
  if (!created) return std::unexpected(std::move(created.error()));
  // By its path: a note titled "style" must not be taken for the style slot.
  const std::string id = fmt::format("memory/knowledge/{}.md", created->meta.id);
  // Against the empty note as created: a save the user made to it meanwhile
  // is neither overwritten nor removed.
  auto written = memory::write_memory_document_checked(id, parsed.body, parsed.description, created->revision);
  // The write's own error is what the caller gets. If the clean-up fails too, that is just logged,
  // since it would hide the reason the note was not written.
  if (!written) {
    if (auto removed = memory::delete_memory_document(id, created->revision); !removed) {
      log::warn(kLogTarget, "[Agent] Failed to remove the empty note '{}': {}", total_recall::learning::outgoing_text(id),
                total_recall::learning::outgoing_text(removed.error()));
    }
    return std::unexpected(write_conflict_message(written.error()));
  }
  // The log line gives the length alone, not the title.
  log::info(kLogTarget, "[Agent] Created new knowledge note ({} chars)", chars);
  return confirmation("", fmt::format("Created note '{}' ({} chars)", title, chars));
}

// Blocking: `content`, written by a model that read the file at `path`
// masked (read_file), with each value it kept the mark of put back as
// stored; a write that would drop a stored value fails.
Result<std::string> with_stored_values(const fs::path& path, const std::string& content) {
  // A file that cannot be read, such as one not created yet, has no values to put back, so the
  // content passes through unchanged.
  auto stored = memory::read_text_file(path);
  if (!stored) return content;
  // The kind of text is judged by the file name; a name that cannot be had as UTF-8 counts as
  // empty.
  const auto kind = total_recall::learning::stored_text_of(core::checked_utf8(path.filename().string()).value_or(""));
  // Restoring comes first and the check for dropped values second, because the check compares the
  // restored text with the stored one. Run on the raw content, it would meet marks where the
  // values belong.
  auto restored = total_recall::learning::with_hidden_values_restored(content, *stored, kind);
  if (!restored) return restored;
  if (const auto dropped = total_recall::learning::dropped_hidden_values(*restored, *stored, kind); !dropped.empty())
    return fail(total_recall::learning::dropped_values_refusal(dropped));
  return restored;
}

// Blocking: the memory branch, routed by the file name alone.
ToolOutcome write_memory(const fs::path& path, const std::string& content, const ToolContext& context) {
  const std::string file_name = core::checked_utf8(path.filename().string()).value_or("");
  // Done on the full text before the frontmatter is split off, so a mark in the description is
  // restored as well as one in the body.
  auto restored = with_stored_values(path, content);
  if (!restored) return std::unexpected(std::move(restored.error()));
  const memory::NoteFrontmatter parsed = memory::parse_note_frontmatter(*restored);
  // Characters of the body alone, so the number in the confirmation leaves the frontmatter out.
  const std::size_t chars = core::count_chars(parsed.body);
  // Refused before the ledger is consulted, so a retired name gets this answer whether or not the
  // file was read.
  if (file_name == "user.md" || file_name == "preference.md") return std::unexpected(std::string(kRetired));
  // Shared by the whole run through the context; what a read or an earlier write recorded there
  // decides whether this write may go ahead.
  MemoryReadRevisionLedger& ledger = *context.memory_read_revisions;

  if (file_name == "style.md" || file_name == "dictionary.md") {
    const bool style = file_name == "style.md";
    // The result has two levels: an error means the write is not allowed, while a success holding
    // no revision means the slot may be created.
    auto expected = core_memory_write_precondition(path, ledger.check(path));
    if (!expected) return std::unexpected(std::move(expected.error()));
    // A slot allowed to be created must still be missing: one saved since is not overwritten.
    const auto held = memory::lock_memory_file(path);
    // Tested under the lock taken just above, which is held until the function returns, so another
    // holder of that lock cannot create the slot between this test and the save.
    if (!*expected && memory::path_exists(path))
      return std::unexpected(write_conflict_message(std::string(memory::kRevisionConflict)));
    // Just the body is passed on, which is how frontmatter sent for a core slot gets dropped. The
    // expected revision goes along so that the save can detect a change made since the read.
    auto saved = memory::save_core_memory(style ? memory::MemoryType::style : memory::MemoryType::dictionary, parsed.body, *expected);
    if (!saved) return std::unexpected(write_conflict_message(saved.error()));
    // The run now knows the text it has just written, so its next write is checked against this
    // revision and not the outdated one.
    ledger.record(path, saved->revision);
    return confirmation("", fmt::format("{} updated ({} chars)", style ? "Style" : "Dictionary", chars));
  }

  // The error_code form does not throw; a path that cannot be examined counts as missing.
  std::error_code error;
  const bool exists = fs::exists(path, error);
  // Asked for new notes too, so the rule for both cases sits in one place and creation starts
  // after it has agreed.
  auto expected = knowledge_note_write_precondition(exists, ledger.check(path));
  if (!expected) return std::unexpected(std::move(expected.error()));
  if (!exists) return create_note(file_name, parsed, chars);
  // The document id is derived from the path and the data directory. The write carries the
  // revision the run last saw, so a save made by the user in between leads to a conflict and is
  // not overwritten.
  auto saved = memory::write_memory_document_checked(memory_document_id(path, context.data_dir), parsed.body,
                                                     parsed.description, *expected);
  if (!saved) return std::unexpected(write_conflict_message(saved.error()));
  // Keeps the ledger current, so a second update in the same run is not measured against the old
  // revision.
  ledger.record(path, saved->revision);
  log::info(kLogTarget, "[Agent] Updated existing note '{}'",
            total_recall::learning::outgoing_text(saved->meta.title));
  return confirmation("", fmt::format("Note '{}' updated ({} chars)", saved->meta.title, chars));
}

// Blocking: a voice-assistant skill from its SKILL.md text.
ToolOutcome write_skill_file(const fs::path& path, const std::string& content, const fs::path& data_dir) {
  // Gives the skill's folder name when the path has the accepted shape; the name in the
  // frontmatter is held against it below.
  auto folder = validate_skill_write_path(path, data_dir);
  if (!folder) return std::unexpected(std::move(folder.error()));
  // Parsed before the state lock is taken, so malformed text is refused without holding up other
  // users of the skills.
  auto parsed = skills::parse_skill_front_matter(content);
  if (!parsed) {
    // The folder name fills both the name line and the heading, so the model gets a template it
    // can complete for this very path.
    return std::unexpected(fmt::format(
        "SKILL.md must start with YAML frontmatter. Expected shape:\n\n---\nname: {0}\ndescription: <when to trigger — "
        "include what it does and example user phrases>\n---\n\n# {0}\n\n<imperative instructions: what tools to call, "
        "in what order, with what params>\n\nParser error: {1}",
        *folder, parsed.error()));
  }
  const std::string name(core::trim_white_space(parsed->meta.name));
  // Compared after trimming, and exactly, case included. Without this rule a skill could sit in
  // one folder while its state is kept under another name.
  if (name != *folder) {
    return std::unexpected(fmt::format(
        "Frontmatter `name: \"{0}\"` must match the directory name \"{1}\". Either rename the frontmatter `name` field "
        "or change the path to skills/voice_assistant/{0}/SKILL.md.",
        name, *folder));
  }
  // The name equals the folder by now, so this one check covers both.
  if (auto valid = skills::validate_skill_name(name); !valid) return std::unexpected(std::move(valid.error()));
  const auto& builtins = skills::builtin_skills();
  // A built-in skill blocks the name within the voice-assistant scope alone; the same name in
  // another scope does not matter here.
  if (std::any_of(builtins.begin(), builtins.end(), [&](const skills::SkillEntry& skill) {
        return skill.scope == skills::SkillScope::voice_assistant && skill.name == name;
      })) {
    return std::unexpected(fmt::format("「{}」is a built-in skill name and cannot be overwritten. Pick a different name for your user skill.", name));
  }
  // Held from reading whether it is switched on to the write, so a switch made meanwhile stays.
  const auto held = skills::lock_skills_state();
  std::error_code error;
  // The folder decides between update and creation, not SKILL.md: a folder without that file is
  // treated as an existing skill. A failed look counts as not existing.
  const bool existed = fs::is_directory(data_dir / "skills" / "voice_assistant" / *folder, error);
  // Stays false for a new skill, and for an existing one that has no entry in the stored states.
  // Writing a skill thus does not switch it on.
  bool enabled = false;
  if (existed) {
    const skills::SkillStateMap states = skills::read_skills_state();
    const auto state = states.find(skills::skill_state_key(name, skills::SkillScope::voice_assistant));
    enabled = state != states.end() && state->second.enabled;
  }
  // The entry is rebuilt from the submitted text; the enabled flag is the one part carried over
  // from before.
  const skills::SkillEntry skill{.name = name,
                                 .description = parsed->meta.description,
                                 .content = parsed->body,
                                 .scope = skills::SkillScope::voice_assistant,
                                 .enabled = enabled,
                                 .source = skills::SkillSource::user};
  // The folder name marks an update of that skill, and no name marks a creation. The lock is
  // passed along because this function already holds it.
  if (auto written = skills::write_skill_held(skill, existed ? std::optional<std::string>(*folder) : std::nullopt, held);
      !written) {
    return std::unexpected(std::move(written.error()));
  }
  // One text serves the log and the answer. For a new skill it asks the model to tell the user
  // about enabling it, as the skill does nothing until then.
  const std::string text =
      existed ? fmt::format("Skill '{}' updated (enabled={} — unchanged).", name, enabled)
              : fmt::format("Skill '{}' created. It is DISABLED by default for safety; tell the user to enable it in the 技能 "
                            "page before it takes effect.",
                            name);
  log::info(kLogTarget, "[Agent] {}", total_recall::learning::outgoing_text(text));
  return confirmation("", text);
}

// Turns a failure into words that tell the model what to do next. The path is quoted as the caller
// gives it, which is the form the model wrote.
std::string host_write_failure(const SafeFileError& error, std::string_view path) {
  using Kind = SafeFileError::Kind;
  switch (error.kind) {
    // Writing creates the file itself, so "not found" is taken to mean that its folder is missing.
    case Kind::not_found: return fmt::format("Parent directory does not exist for: {}. Create the directory first.", path);
    case Kind::symlink_not_allowed:
      return fmt::format("Symlink blocked: {}. Explain to the user; do not use shell to bypass.", path);
    case Kind::not_regular_file: return fmt::format("Target path is not a regular file: {}", path);
    case Kind::identity_changed: return fmt::format("Path identity changed during write: {} (possible TOCTOU)", path);
    // Kinds without advice of their own get the general text of the error.
    default: return fmt::format("Failed to write file: {}", fmt_safe_file_error(error));
  }
}

// Holds no state of a call: what belongs to one run comes in through the context, and the one
// member is set at construction.
class WriteFileTool final : public AgentTool {
 public:
  explicit WriteFileTool(bool memory_writable) : memory_writable_(memory_writable) {}
  std::string name() const override { return "write_file"; }
  ToolDefinition definition() const override { return write_file_tool_definition(); }
  ToolExecution execute(json::Value arguments, std::shared_ptr<ToolContext> context) const override;

 private:
  // Consulted in the memory branch alone; host files, skills and notifications go on working when
  // it is false.
  bool memory_writable_;
};

// Most parameters are taken by value because the coroutine needs them after it suspends. The
// arguments are a reference, which holds because execute awaits this call while keeping them in
// its own frame.
ToolExecution host_write(std::string raw, CheckedPath path, std::string content, const json::Value& arguments,
                         std::shared_ptr<ToolContext> context) {
  // The lock gives way when the command text itself mentions a host path, so a run started as
  // locked can still write a file the user asked for.
  if (context->host_access_locked && !command_mentions_host_path(context->command_text())) {
    co_return std::unexpected(std::string(kHostLocked));
  }
  // Consent is asked on the resolved path and the full content, so it must come before both are
  // moved into the write job.
  auto consented = co_await consent_to_shared_write(*context, arguments, "write_file", path.path, content);
  if (!consented) co_return std::unexpected(std::move(consented.error()));
  // Read now, since the content is moved away on the next line.
  const std::size_t bytes = content.size();
  auto written = co_await write_file_checked_job(std::move(path), std::move(content));
  // Two levels of failure: this one means the job itself did not run through, the next one that
  // the write was refused or failed.
  if (!written) co_return std::unexpected(std::move(written.error()));
  if (!*written) co_return std::unexpected(host_write_failure(written->error(), raw));
  // The title keeps the path as the model wrote it, while the text names the path the write job
  // returned.
  co_return confirmation(raw, fmt::format("Wrote {} bytes to {}", bytes, (*written)->string()));
}

ToolOutcome notify(const std::string& content, const ToolContext& context) {
  // Without an event sink nobody would see the message, so this is an error and not a silent
  // success.
  if (context.events == nullptr) return std::unexpected(std::string("Failed to send notification: no window is listening"));
  if (auto sent = core::emit_event_json(*context.events, "agent-notification", {{"message", content}}); !sent) {
    return std::unexpected(fmt::format("Failed to send notification: {}", sent.error()));
  }
  // The output repeats the message in full; the preview is cut to 50 characters.
  return ToolResult{.title = "notification",
                    .output = "Notification sent: " + content,
                    .preview = "Notification: " + core::truncate_chars(content, 50)};
}

ToolExecution WriteFileTool::execute(json::Value arguments, std::shared_ptr<ToolContext> context) const {
  const json::Value* path = json::find_member(arguments, "path");
  // A path of another type, such as a number, is reported just like a missing one.
  if (path == nullptr || !path->is_string()) co_return std::unexpected(std::string("Missing required parameter: path"));
  const json::Value* content_value = json::find_member(arguments, "content");
  if (content_value == nullptr || !content_value->is_string()) {
    co_return std::unexpected(std::string("Missing required parameter: content"));
  }
  const std::string raw = path->get<std::string>();
  std::string content = content_value->get<std::string>();
  // Measured in bytes before the path is looked at, so oversized content is refused for each kind
  // of target. Exactly 524,288 bytes still pass.
  if (content.size() > kWriteFileMaxContentBytes) {
    co_return std::unexpected(fmt::format("Content too large: {} bytes (max {} bytes)", content.size(), kWriteFileMaxContentBytes));
  }
  auto target = resolve_agent_tool_path(raw, context->data_dir, true, core::home_dir());
  if (!target) co_return std::unexpected(fmt_agent_path_error(target.error()));

  if (const auto* host = std::get_if<HostFileTarget>(&*target)) {
    // Captures by reference, which relies on the await below keeping this frame alive until the
    // check has finished.
    auto admit = [&] {
      return admit_host_file_change("write_file", host->path, arguments, *context, kStoreRefusals,
                                    ApprovalScope::outside_shell_workspace,
                                    [&](const SafeFileError& error) { return host_write_failure(error, raw); });
    };
    auto admitted = co_await run_blocking_step(std::move(admit), "file change check");
    if (!admitted) co_return std::unexpected(std::move(admitted.error()));
    // The outer result tells whether the step ran, the inner one whether the change was admitted.
    if (!*admitted) co_return std::unexpected(std::move(admitted->error()));
    // Hands on the checked path that came out of the admission and not the raw string, so the
    // write acts on what was checked.
    co_return co_await host_write(raw, std::move(**admitted), std::move(content), arguments, std::move(context));
  }
  if (const auto* memory_file = std::get_if<MemoryFileTarget>(&*target)) {
    if (!memory_writable_) co_return std::unexpected(std::string("Memory is read-only in this profile."));
    // A classification of any kind means the file is a marker or legacy file, and the refusal asks
    // the model to pass over it quietly.
    if (classify_memory_write_target(memory_file->path, context->data_dir)) co_return std::unexpected(std::string(kMemoryMarker));
    // The context is captured as a shared pointer, so the ledger it leads to stays reachable while
    // the job runs.
    auto job = [path = memory_file->path, content = std::move(content), context] { return write_memory(path, content, *context); };
    auto written = co_await run_blocking_step(std::move(job), "memory write");
    if (!written) co_return std::unexpected(std::move(written.error()));
    // A refused write leaves here, ahead of the announcement, so listeners are not told of a
    // change that did not happen.
    if (!*written) co_return std::move(*written);
    announce_change(*context, "memory-changed");
    (*written)->title = raw;
    co_return std::move(*written);
  }
  if (const auto* skill = std::get_if<SkillFileTarget>(&*target)) {
    // Takes the data directory alone: skills have no read revisions, so the context is not needed
    // in the job.
    auto job = [path = skill->path, content = std::move(content), data_dir = context->data_dir] {
      return write_skill_file(path, content, data_dir);
    };
    auto written = co_await run_blocking_step(std::move(job), "skill write");
    if (!written) co_return std::unexpected(std::move(written.error()));
    if (!*written) co_return std::move(*written);
    // Announced after the write has succeeded. The title, left empty by the job, is then set to
    // the path as the model gave it.
    announce_change(*context, "skills-changed");
    (*written)->title = raw;
    co_return std::move(*written);
  }
  // Sent directly, without a blocking step, as no file is involved.
  if (std::holds_alternative<NotificationTarget>(*target)) co_return notify(content, *context);
  if (std::holds_alternative<ConfigTarget>(*target)) co_return std::unexpected(std::string("Use edit_file to modify config fields"));
  // Whatever kind of target is left resolves but cannot be written.
  co_return std::unexpected(fmt::format("Cannot write to read-only path: {}", raw));
}

}  // namespace write_file

ToolDefinition write_file_tool_definition() {
  // Both parameters are marked as required, matching the two checks at the start of execute.
  return {"write_file", write_file::description(),
          schema_object({{"path", schema_string("Absolute path, ~/..., relative path (resolved to $HOME), memory/..., "
                                                "skills/voice_assistant/<name>/SKILL.md, or 'notification'")},
                         {"content", schema_string("Content to write")}},
                        {"path", "content"})};
}

// The permission is fixed for the life of the tool, so a profile with read-only memory needs its
// own instance.
std::shared_ptr<const AgentTool> make_write_file_tool(bool memory_writable) {
  return std::make_shared<write_file::WriteFileTool>(memory_writable);
}

}  // namespace orvane::agent
