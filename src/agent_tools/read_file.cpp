/*
 * Turns one path argument into a target and returns a window of its text or the output of a
 * resource reader. The execute method resolves the path, runs the refusals and any approval, and
 * then hands over to the branch for that kind of target. An ordinary host file is read through the
 * resolved form that was checked, and its text passes a screen that masks secrets or refuses it.
 * State shared with the rest of the run sits in the tool context: successful reads of outside
 * content mark it, and memory reads record a revision in its ledger. The tool object itself holds
 * just its injected services.
 */
#include "agent_tools/read_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/destructive_approval.h"
#include "agent/files/safe_file.h"
#include "agent/memory_read_revisions.h"
#include "agent/outbound_consent.h"
#include "agent/outside_content.h"
#include "agent/paths/path_helpers.h"
#include "agent_records/log_target.h"
#include "agent_tools/file_change_support.h"
#include "agent/secret_filters.h"
#include "config/store/data_folder_files.h"
#include "core/config_dir.h"
#include "core/credential_files.h"
#include "core/read_file.h"
#include "core/runtime/blocking.h"
#include "core/system_error.h"
#include "core/text.h"
#include "json/read_write.h"
#include "log/log.h"
#include "total_recall/learning/outgoing_text.h"
#include "memory/storage/memory_document.h"
#include "memory/storage/note_naming.h"
#include "skills/builtin/builtin_skills.h"

namespace orvane::agent {

namespace fs = std::filesystem;

namespace read_file {

// Applies only once a call asks for paging; see window_of.
constexpr std::uint64_t kDefaultLineLimit = 2000;

constexpr std::string_view kKnowledgeNoteNotice = "\n\n[系统提示] 本笔记中留空的字段表示用户未录入该信息：视为缺失，不得推断或编造。";
constexpr std::string_view kTranscriptionsBlocked =
    "Direct read_file access to transcriptions.json is blocked. In Assistant Chat, use Shell's governed inspection path "
    "and return only the bounded fields or aggregates needed for the user's request.";
constexpr std::string_view kHostLocked =
    "Host file access is locked for this run: the user's command did not mention any file, folder, or path. Do not "
    "retry with other paths. The knowledge base (memory/...) and virtual resources remain available; if the task needs "
    "that file, notify the user to name it explicitly.";
constexpr std::string_view kCoreSlotInlined =
    "memory/dictionary.md and memory/style.md are already fully inlined in the system prompt — never re-read them (if "
    "the prompt has no such section, the file is empty). Information absent from the inlined content does not exist in "
    "these files: stop searching and notify the user via respond that it is missing.";
constexpr std::string_view kUnreadableConfiguration =
    "{} is not valid JSON, so it cannot be shown with its keys masked. Read the config virtual target instead.";
constexpr std::string_view kPrivatePlace =
    "Read blocked: {} lies where programs keep their settings and sign-ins (a hidden file or folder of the home, or "
    "where one leads), which is open to the agent only with the user's approval. Do not try another way to read it; "
    "tell the user that this file is protected, or to ask for it in Assistant Chat, where they can approve the read.";
constexpr std::string_view kSkillUnavailableInChat =
    "此技能当前不能在聊天助理中使用：它可能未开启、不兼容聊天场景，或该路径不在当前可用技能目录中。不要猜测其他技能路径；请忽略该技能继续，或请用户先开启兼容技能。";

// Yields nothing for a missing, negative, fractional or non-numeric value, so callers fall back to
// a default instead of failing the call: 5 gives 5, while -1, 2.5 and "5" give none.
std::optional<std::uint64_t> non_negative_integer(const json::Value* value) {
  if (value == nullptr) return std::nullopt;
  // Tested first because a value above the signed 64-bit range would turn negative in the
  // conversion of the next test.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value->get<std::int64_t>());
  return std::nullopt;
}

// With no paging argument the limit stays empty and the budget alone bounds the read. As soon as
// one of the three is present, even with an unusable value, a line limit applies. For example,
// offset 100 alone gives lines from 100 with a limit of 2000, limit 50 alone gives lines from 0
// with a limit of 50, and limit -5 gives 2000.
ReadWindow window_of(const json::Value& arguments, std::uint64_t budget) {
  const json::Value* offset = json::find_member(arguments, "offset");
  const json::Value* limit = json::find_member(arguments, "limit");
  const json::Value* char_offset = json::find_member(arguments, "char_offset");
  ReadWindow window{non_negative_integer(offset).value_or(0), non_negative_integer(char_offset).value_or(0), std::nullopt, budget};
  if (offset != nullptr || limit != nullptr || char_offset != nullptr) window.limit = non_negative_integer(limit).value_or(kDefaultLineLimit);
  return window;
}

// The model picks its paths and paging from this text. The default of 2000 lines is written out
// here, while the schema below formats it from kDefaultLineLimit, so a change to the constant must
// be repeated here.
std::string description() {
  return "Read a file or virtual resource.\n"
         "\n"
         "PATHS:\n"
         "- Absolute path or ~/... : host files — only when the user's spoken command referred to that file/folder/path; "
         "otherwise rejected. Knowledge base and virtual resources below are always available.\n"
         "- Relative path : resolved to $HOME (matches shell cwd) — same rule as absolute paths\n"
         "- memory/... : Shortcut prefix for application memory files (core slots plus knowledge notes under memory/knowledge/)\n"
         "- skills/... : Shortcut prefix for skill definitions on disk\n"
         "- builtin://<name> : Read-only compiled-in built-in skill (looked up by name)\n"
         "- screenshot : Capture current screen\n"
         "- config : App configuration (keys masked)\n"
         "- browser : Current browser tab URL, title (macOS only)\n"
         "- devices : Audio input devices\n"
         "- status : App runtime status\n"
         "- https://... : Fetch web page as text\n"
         "\n"
         "Note: clipboard is a separate tool (not a virtual path here). Use clipboard.read_text/write_text.\n"
         "\n"
         "Text files: returns raw file content without line-number prefixes, so text copied from read_file can be used "
         "directly as edit_file.old_text. Continuation notices are appended only when output is truncated or line-limited.\n"
         "\n"
         "Safety: files opened via fs-safe (rejects symlinks, caps at 5MB). Symlink / TooLarge errors indicate a safety "
         "or resource issue — tell the user, do not retry with shell.\n"
         "\n"
         "When offset/limit are omitted, reads as much relevant text as the current model budget allows, so medium-sized "
         "files can be loaded in one call. Use offset/limit for explicit pagination in large files (limit defaults to 2000 "
         "when offset is provided).";
}

// A private key is a sign-in wherever its file lies; the keys and
// credentials in any other file are masked, as in a command's output. A
// memory file is shown with its secret values masked, as every road that
// hands stored text to a model shows it; `stored_revision`, when given, gets
// the revision of the text as stored, which a guarded write of it compares.
enum class Screening { masked, memory };
ReadTextScreen screen_for(const std::string& raw, Screening screening = Screening::masked,
                          std::shared_ptr<std::string> stored_revision = {},
                          total_recall::learning::StoredText kind = total_recall::learning::StoredText::prose) {
  // Everything is captured by value because the paged reader calls the screen after this function
  // has returned; the shared pointer keeps the caller's revision string alive until then.
  return [raw, screening, stored_revision, kind](std::string text) -> std::expected<std::string, std::string> {
    // Taken before the masking, because a revision of the masked text would not match what is
    // stored and a later guarded write would compare against the wrong value.
    if (stored_revision) *stored_revision = memory::content_revision(text);
    // A memory file takes the numbered-text masking unless it holds a private key block. In that
    // case it goes through screened_for_model like other files, which can return nothing, and the
    // read is then refused.
    auto screened = screening == Screening::memory && !core::holds_private_key_block(text)
                        ? std::optional<std::string>(total_recall::learning::outgoing_numbered_text(text, kind))
                        : screened_for_model(text);
    if (!screened) return std::unexpected(fmt::format(fmt::runtime(kSignInCredentials), raw));
    return std::move(*screened);
  };
}

// The methods are const and the object keeps no data about a call, so what one run has read or
// approved must go into the context and not into a field here.
class ReadFileTool final : public AgentTool {
 public:
  explicit ReadFileTool(ReadFileServices services) : services_(std::move(services)) {}
  std::string name() const override { return "read_file"; }
  ToolDefinition definition() const override { return read_file_tool_definition(); }
  ToolExecution execute(json::Value arguments, std::shared_ptr<ToolContext> context) const override;

 private:
  ToolExecution read_memory_file(std::string raw, fs::path path, ReadWindow window, std::shared_ptr<ToolContext> context) const;
  ToolExecution read_transcription_store(std::string raw, ReadWindow window, fs::path data_dir) const;
  static ToolExecution read_masked_configuration(std::string raw, fs::path path, ReadWindow window);
  static ToolOutcome builtin_skill_document(const std::string& name, bool chat_run,
                                            const std::vector<skills::SkillEntry>& skills, const ReadWindow& window);
  // Chat runs read only the skills they may use.
  static bool chat_may_read(bool chat_run, std::string_view link, const std::vector<skills::SkillEntry>& skills) {
    return !chat_run || is_usable_skill_link(link, skills);
  }

  // The skill list reads the skills' folder and state file: off the runtime's threads.
  boost::asio::awaitable<std::vector<skills::SkillEntry>> listed_skills() const {
    // Without a lister the result is an empty list, not an error.
    if (!services_.list_skills) co_return std::vector<skills::SkillEntry>{};
    co_return co_await core::runtime::spawn_blocking(services_.list_skills);
  }

  // Any of these functions may be unset. Each is tested before its call, because calling an empty
  // std::function throws.
  ReadFileServices services_;
};

// The file a host, memory or skill target names; none for the others.
const fs::path* target_file(const AgentPathTarget& target) {
  // The returned pointer points into the variant, so it is valid only while the target is neither
  // moved nor reassigned.
  if (const auto* host = std::get_if<HostFileTarget>(&target)) return &host->path;
  if (const auto* memory_file = std::get_if<MemoryFileTarget>(&target)) return &memory_file->path;
  if (const auto* skill = std::get_if<SkillFileTarget>(&target)) return &skill->path;
  return nullptr;
}

// True only for a regular file below the data folder whose relative path the configuration store
// names. The error code overload makes a failed lookup count as false instead of throwing, so a
// missing file goes on to the later branches of execute, which report it.
bool holds_configuration_secrets(const fs::path& path, const fs::path& data_dir) {
  const auto below = below_data_folder(path, data_dir);
  std::error_code error;
  return below && config::holds_configuration_secrets(*below) && fs::is_regular_file(path, error);
}

// Arguments and context are taken by value so that the coroutine owns them across its waits. The
// refusals for process entries and sign-in files run before the approval, so the user is not asked
// to approve a read that would be refused anyway.
ToolExecution ReadFileTool::execute(json::Value arguments, std::shared_ptr<ToolContext> context) const {
  const json::Value* path = json::find_member(arguments, "path");
  if (path == nullptr || !path->is_string()) co_return std::unexpected(std::string("Missing required parameter: path"));
  // Kept as the caller wrote it, because errors and paged output name the file by this text and
  // not by the resolved path.
  const std::string raw = path->get<std::string>();
  const ReadWindow window = window_of(arguments, context->read_file_max_output_chars);
  auto target = resolve_agent_tool_path(raw, context->data_dir, false, core::home_dir());
  if (!target) co_return std::unexpected(fmt_agent_path_error(target.error()));
  const bool chat_run = context->approval_store != nullptr;

  // A host file is checked as written and as resolved once, and read through
  // that resolved form only: a folder swapped for a link after the checks
  // fails the read instead of leading past them.
  std::vector<fs::path> checked_forms;
  // Memory and skill files enter the list too and so meet the process-entry and sign-in refusals
  // below. Other targets leave it empty, and then those tests find nothing.
  if (const fs::path* file = target_file(*target)) checked_forms.push_back(*file);
  const auto* host = std::get_if<HostFileTarget>(&*target);
  std::optional<CheckedPath> checked;
  std::optional<SafeFileError> unresolved;
  if (host != nullptr) {
    // Resolving a path touches the file system, so it runs on a blocking thread with its own copy
    // of the path.
    auto normalize = [path = host->path] { return normalize_safe_path(path); };
    auto normalized = co_await core::runtime::spawn_blocking(std::move(normalize));
    // A path without that form (a missing folder) still meets the refusals first.
    if (!normalized) unresolved = normalized.error();
    if (normalized) {
      checked = CheckedPath{*normalized};
      // A path that differs from its resolved form just by dots adds no second form. If /home/u/a
      // is a link to /data/b, both are listed and both get checked.
      if (*normalized != host->path.lexically_normal()) checked_forms.push_back(checked->path);
    }
  }
  // One matching form is enough, so a path is caught by its written name as well as by the place
  // it leads to. On an empty list the answer is false.
  auto forms_hold = [&](auto&& test) { return std::any_of(checked_forms.begin(), checked_forms.end(), test); };
  for (const fs::path& form : checked_forms) {
    if (auto refused = process_entry_refusal(form)) co_return std::unexpected(fmt_agent_path_error(*refused));
  }
  if (forms_hold([&](const fs::path& file) { return holds_sign_in_credentials(file, context->data_dir, core::home_dir()); })) {
    co_return std::unexpected(fmt::format(fmt::runtime(kSignInCredentials), raw));
  }

  // The check may walk the private places for a hard link: off the runtime's threads.
  auto private_check = [host, &checked_forms, data_dir = &context->data_dir] {
    // Applies to host targets alone. The captured reference and pointers stay valid because the
    // coroutine waits for this check, with its frame alive, before going on.
    return host != nullptr && std::any_of(checked_forms.begin(), checked_forms.end(), [&](const fs::path& file) {
             return lies_in_private_place(file, *data_dir, core::home_dir(), PrivatePlaceUse::read);
           });
  };
  if (co_await core::runtime::spawn_blocking(std::move(private_check))) {
    // Unattended runs never read there; a chat run asks the user first.
    if (!chat_run) co_return std::unexpected(fmt::format(fmt::runtime(kPrivatePlace), raw));
    // The request carries the complete arguments, paging included. Without an approval the call
    // ends with the approval's own error text.
    if (auto approved = require_destructive_approval(context->approval_store, "read_file", arguments); !approved) {
      co_return std::unexpected(std::move(approved.error()));
    }
  }

  if (host != nullptr) {
    // Tested on both forms, so a link that leads to the store is handled as the store itself.
    const bool transcription_store =
        forms_hold([&](const fs::path& file) { return is_transcription_store_path(file, context->data_dir); });
    if (chat_run && transcription_store) co_return std::unexpected(std::string(kTranscriptionsBlocked));
    // The lock concerns host targets only; memory files, skills and virtual resources are handled
    // further down and do not pass this test. A command that mentions a host path lifts it for the
    // call.
    if (context->host_access_locked && !command_mentions_host_path(context->command_text())) {
      co_return std::unexpected(std::string(kHostLocked));
    }
    ToolOutcome read;
    // The order of these branches matters. The store and the configuration files need their own
    // readers and must be picked out before the general one, which would page the file's text as
    // it lies on disk. A path that could not be resolved is reported after them. Exactly one of
    // `checked` and `unresolved` is set for a host target, which is what makes the dereference in
    // the last branch valid.
    if (transcription_store) {
      read = co_await read_transcription_store(raw, window, context->data_dir);
    } else if (forms_hold([&](const fs::path& file) { return holds_configuration_secrets(file, context->data_dir); })) {
      read = co_await read_masked_configuration(raw, host->path, window);
    } else if (unresolved) {
      read = std::unexpected(read_failure_text(*unresolved, raw));
    } else {
      read = co_await read_disk_file_paged(raw, std::move(*checked), window, screen_for(raw));
    }
    // A failed read returns an error text and no file content, so it leaves the context unmarked.
    if (read) note_outside_content(*context);
    co_return read;
  }
  if (const auto* memory_file = std::get_if<MemoryFileTarget>(&*target)) {
    co_return co_await read_memory_file(raw, memory_file->path, window, context);
  }
  if (const auto* skill = std::get_if<SkillFileTarget>(&*target)) {
    // The list serves two questions: whether a chat run may read this skill, and whether it is an
    // enabled skill of the user.
    const std::vector<skills::SkillEntry> skills = co_await listed_skills();
    if (!chat_may_read(chat_run, raw, skills)) co_return std::unexpected(std::string(kSkillUnavailableInChat));
    // Done for voice and chat runs alike; nothing here sets the flag back.
    if (is_enabled_user_assistant_skill_path(raw, skills)) context->enabled_skill_loaded->store(true);
    co_return co_await read_disk_file_paged(raw, skill->path, window, screen_for(raw));
  }
  if (const auto* builtin = std::get_if<BuiltinSkillTarget>(&*target)) {
    std::vector<skills::SkillEntry> skills;
    // Voice runs skip the listing because chat_may_read does not look at the list for them.
    if (chat_run) skills = co_await listed_skills();
    co_return builtin_skill_document(builtin->name, chat_run, skills, window);
  }
  if (const auto* page = std::get_if<UrlTarget>(&*target)) {
    // A page request leaves the machine, so consent comes first, given for the exact method and
    // address. After it, control falls through to the virtual resource reader below, which does
    // the fetching.
    Outbound outbound{.tool = "read_file", .method = "GET", .address = page->url, .body = {}, .headers = {}};
    auto consented = co_await consent_to_outbound(*context, arguments, std::move(outbound));
    if (!consented) co_return std::unexpected(std::move(consented.error()));
  }
  // A missing reader is a wiring error: the log says so, while the model gets a plain unknown-path
  // message. The path is masked before it is logged.
  if (!services_.virtual_resources) {
    log::error(kLogTarget, "[Agent] read_file has no reader of virtual resources: {}",
               total_recall::learning::outgoing_text(raw));
    co_return std::unexpected(fmt::format("Unknown path: {}", raw));
  }
  // The screen is outside content; a page's reader marks what a local service served.
  const bool outside = std::holds_alternative<ScreenshotTarget>(*target);
  // The target is moved into the reader here, so `outside` has to be worked out beforehand.
  ToolOutcome read = co_await services_.virtual_resources(std::move(*target), window, context);
  if (read && outside) note_outside_content(*context);
  co_return read;
}

// Reads through the memory screen and then records in the run's ledger what the model has seen of
// the file. The ledger entry depends on the screen having run, so the read must finish first.
ToolExecution ReadFileTool::read_memory_file(std::string raw, fs::path path, ReadWindow window,
                                             std::shared_ptr<ToolContext> context) const {
  // The refusal holds for locked runs only; in other runs these two files are read like any memory
  // file.
  if (context->host_access_locked && is_inlined_core_slot(path, context->data_dir)) {
    log::warn(kLogTarget, "[Agent] read_file blocked re-read of inlined core slot: {}",
              total_recall::learning::outgoing_text(raw));
    co_return std::unexpected(std::string(kCoreSlotInlined));
  }
  // Empty until the screen, called inside the paged read, fills it. It is shared because the
  // screen keeps its own handle on the string.
  auto stored_revision = std::make_shared<std::string>();
  const auto kind = total_recall::learning::stored_text_of(core::checked_utf8(path.filename().string()).value_or(""));
  ToolOutcome read =
      co_await read_disk_file_paged(raw, path, window, screen_for(raw, Screening::memory, stored_revision, kind));
  if (!read) co_return read;
  const json::Value* full_read = read->data ? json::find_member(*read->data, "full_read") : nullptr;
  std::optional<std::string> revision;
  // A revision is kept only when the reader reports a full read. After a partial one the model has
  // not seen the whole text, so its path is recorded without a revision.
  if (full_read != nullptr && full_read->is_boolean() && full_read->get<bool>()) revision = *stored_revision;
  // Reached only after a successful read, so a failed one leaves the ledger as it was.
  context->memory_read_revisions->record(path, std::move(revision));
  if (memory::is_knowledge_note_path(path)) {
    note_outside_content(*context);
    // Added after the window has been cut, so the notice does not take part in the paging.
    read->output += kKnowledgeNoteNotice;
  }
  co_return read;
}

// The reader's answer has two layers: an error means the store could not be read, an empty
// optional means there is no history and is reported as a missing file, and a text is paged like
// any other.
ToolExecution ReadFileTool::read_transcription_store(std::string raw, ReadWindow window, fs::path data_dir) const {
  if (!services_.read_transcription_store) {
    log::error(kLogTarget, "[Agent] read_file has no reader of the history store");
    co_return std::unexpected(fmt::format("Failed to read file: {}", raw));
  }
  // The closure owns copies of the reader and the folder path, so the blocking thread needs
  // nothing from this object.
  auto read = [reader = services_.read_transcription_store, data_dir = std::move(data_dir)] { return reader(data_dir); };
  auto text = co_await core::runtime::spawn_blocking(std::move(read));
  if (!text) co_return std::unexpected(fmt::format("Failed to read file: {}", text.error()));
  if (!*text) co_return std::unexpected(fmt::format("File not found: {}", raw));
  co_return paginate_read_output(std::move(raw), **text, window);
}

// config.json and its backups as the "config" resource shows them: every key masked.
ToolExecution ReadFileTool::read_masked_configuration(std::string raw, fs::path path, ReadWindow window) {
  auto read = [path = std::move(path)] { return core::read_file_bytes(path); };
  auto bytes = co_await core::runtime::spawn_blocking(std::move(read));
  if (!bytes) co_return std::unexpected(fmt::format("Failed to read file: {}", core::system_error_text(bytes.error())));
  auto document = json::parse(*bytes);
  // Masking works on the parsed document. Bytes that do not parse are refused, because they could
  // only be shown with their keys readable.
  if (!document) co_return std::unexpected(fmt::format(fmt::runtime(kUnreadableConfiguration), raw));
  redact_secret_values(*document);
  // The window counts lines of the pretty-printed document, so offsets need not match the lines of
  // the file on disk.
  co_return paginate_read_output(std::move(raw), json::write_pretty(*document), window);
}

// Looks the skill up in the compiled-in list and touches no disk. The permission check comes
// first, so a chat run gets the same refusal whether or not the name exists.
ToolOutcome ReadFileTool::builtin_skill_document(const std::string& name, bool chat_run,
                                                 const std::vector<skills::SkillEntry>& skills, const ReadWindow& window) {
  const std::string display = "builtin://" + name;
  if (!chat_may_read(chat_run, display, skills)) return std::unexpected(std::string(kSkillUnavailableInChat));
  const auto& builtins = skills::builtin_skills();
  const auto found = std::find_if(builtins.begin(), builtins.end(), [&](const skills::SkillEntry& skill) {
    // The scope must match as well as the name; a built-in of another scope is reported as not
    // found.
    return skill.scope == skills::SkillScope::voice_assistant && skill.name == name;
  });
  if (found == builtins.end()) return std::unexpected(fmt::format("Built-in skill not found: {}", name));
  const std::string document = fmt::format("---\nname: {}\ndescription: {}\n---\n\n{}", found->name, found->description, found->content);
  return paginate_read_output(display, document, window);
}

}  // namespace read_file

// Only the path is required. The paging fields may be left out, and window_of supplies their
// defaults.
ToolDefinition read_file_tool_definition() {
  return {"read_file", read_file::description(),
          schema_object(
              {{"path", schema_string("Absolute path, ~/..., relative path (resolved to $HOME), memory/..., skills/..., or a "
                                      "virtual keyword (screenshot/config/browser/devices/status/notification/https://.../builtin://<name>)")},
               {"offset", schema_integer("0-based line offset to start reading from. Prefer values from continuation notices.")},
               {"limit", schema_integer(fmt::format("Number of lines to read (default {})", read_file::kDefaultLineLimit))},
               {"char_offset", schema_integer("0-based character offset within the starting line. Only needed when a "
                                              "continuation notice includes it.")}},
              {"path"})};
}

std::shared_ptr<const AgentTool> make_read_file_tool(ReadFileServices services) {
  return std::make_shared<read_file::ReadFileTool>(std::move(services));
}

// Both the parent folder and the file name must match. A note at memory/knowledge/style.md has a
// different parent and is not a core slot, and Style.md fails the case-sensitive name test.
bool is_inlined_core_slot(const fs::path& path, const fs::path& data_dir) {
  const std::string name = path.filename().string();
  return same_memory_path(path.parent_path().string(), (data_dir / "memory").string()) &&
         (name == "dictionary.md" || name == "style.md");
}

}  // namespace orvane::agent
