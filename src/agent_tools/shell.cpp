/*
 * Decides whether one bash command may run, runs it in the sandbox or on the host, and shapes what
 * it printed for the model. A call enters at execute, which takes the command text, puts it
 * through refusal, makes the workspace folder, and for a host run then asks for the recorded
 * approval. run_sandboxed and run_on_host both end in screened_result, so neither route hands over
 * unscreened output. The two flags of the variant choose the checks, the start folder and the
 * parameters the model is offered. Failures travel back as the error text of the outcome; a
 * command that ran in the sandbox and exited non-zero is still a result.
 */
#include "agent_tools/shell.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <system_error>
#include <utility>

#include "agent/destructive_approval.h"
#include "agent/parameter_schema.h"
#include "agent/secret_filters.h"
#include "agent/tool_titles.h"
#include "agent/outside_content.h"
#include "agent_tools/blocking_step.h"
#include "agent_tools/shell_checks.h"
#include "agent_tools/shell_runners.h"
#include "config/store/data_folder_files.h"
#include "core/config_dir.h"
#include "core/runtime/time.h"
#include "core/system_error.h"
#include "core/text.h"
#include "sandbox/shell_sandbox.h"

namespace orvane::agent {

namespace fs = std::filesystem;

namespace shell {

using std::unexpected;

// Limits the command part of the result title; the leading "$ " is added on top of it.
constexpr std::size_t kTitleBytes = 50;

// What the escalating variant refuses below the data folder. The check runs before sandbox and
// host part ways, so an approval does not open these either.
constexpr std::array<std::string_view, 1> kSkillEntries = {"skills"};
// The configuration and its backups hold the API keys, which the model sees
// only masked; the Codex folder holds the app's Codex sign-in.
constexpr std::array<std::string_view, 7> kManagedAppData = {"memory",
                                                             "skills",
                                                             config::kHistoryStoreFile,
                                                             config::kHistoryJournalFile,
                                                             config::kConfigFileName,
                                                             config::kConfigBackupsDir,
                                                             config::kCodexStoreDir};

// Tells the model that nothing was executed, that there is no fallback to host rights, and not to
// ask for authorization just because of this. The runner's own error is appended after it.
constexpr std::string_view kSandboxUnavailable =
    "Shell 沙箱不可用，命令未执行。运行时不会回退到宿主权限，也不要仅因沙箱不可用而申请授权。";
// The placeholder takes the time limit in whole seconds. The text also warns that partial results
// may remain in the workspace, since the command had already started.
constexpr std::string_view kSandboxTimedOut = "Shell 沙箱命令运行超过 {} 秒，已终止；工作区内可能留有部分结果。";
constexpr std::string_view kEscalationPending =
    "该 Shell 命令需要宿主文件写入权限，当前尚未执行。运行时会在当前工具调用中展示完整参数并等待一次性审批；不要在聊天中再次"
    "询问、重试或声称已经完成。";
// Goes in front of the output, so it ends in a newline to keep the first output line intact.
constexpr std::string_view kOutputIncomplete =
    "[Shell output incomplete: the command runner truncated output at its configured byte limit. Narrow the command or "
    "paginate the query.]\n";
// The tool descriptions tell the model to look for this marker before it gives up or escalates, so
// a change of its meaning has to be made there too.
constexpr std::string_view kAccessDeniedMarker = "[sandbox: file access denied outside workspace-write roots]";
constexpr std::string_view kShellLocked =
    "Shell is locked for this run: the user's command did not explicitly ask to run a command, and no enabled skill "
    "instructed it. Do not retry. If the task truly needs a command, tell the user via respond(mode=\"notify\") to say "
    "so explicitly (e.g. \"run ls\").";

// Only host_escalation picks the text; protect_app_data has no influence on it. The refusals the
// text promises are enforced in ShellTool::refusal, so the two have to change together.
std::string description(const ShellVariant& variant) {
  if (!variant.host_escalation) {
    return "Execute a bash command in the user's home directory (60s timeout).\n\nLocked by default — available only "
           "when the user's spoken command explicitly asks to run a command / use the terminal, or an enabled user skill "
           "instructs it; locked calls are rejected. Destructive commands, subshells, background processes, and direct "
           "shell access to managed app data are blocked. Commands run in a sandbox without network access that may "
           "write only inside the dedicated Assistant workspace and the private temporary folder ($TMPDIR); a command "
           "that needs more returns the file-access-denied marker: tell the user instead of retrying.";
  }
  return "Execute a bash command in the dedicated Assistant workspace (60s timeout). Complete shell expressions—including "
         "cd, pipes, statement chaining, variables, interpreters, and redirection—are accepted. use_default runs the "
         "complete expression through an OS-enforced workspace-write sandbox without approval. File writes are limited to "
         "the dedicated Assistant workspace and the private temporary folder ($TMPDIR); the rest of app data is read-only "
         "by default; reads are not restricted, while network access and other processes are unavailable inside the "
         "sandbox. Syntax such as Python, bash, pipelines, &&, and redirection is not an escalation reason. Use "
         "sandbox_permissions=require_escalated with a short justification only for host-side file writes, network "
         "access, or another sandbox escape; the exact call runs after one confirmation. If the sandbox runtime is "
         "unavailable, execution fails closed and never falls back to direct host execution. Non-interactive foreground "
         "commands only.";
}

constexpr std::string_view kPermissionsDescription =
    "Use use_default first: the complete expression runs in an OS-enforced workspace-write sandbox without approval. It "
    "may write only inside the dedicated Assistant workspace and the private temporary folder; the rest of the app data "
    "directory is read-only by default. Reads are not restricted; network access and other processes are unavailable "
    "inside the sandbox. Python, bash, pipelines, &&, and redirection do not by themselves require escalation. Attempt a "
    "command even when the sandbox may deny it, then read the real result. Only after that exact command returns the "
    "outside-workspace file-access-denied marker or fails for lack of network, retry the exact same command once with "
    "require_escalated plus justification when host file-write or network access would solve it; the runtime presents "
    "one exact approval panel inside that tool call. Never escalate speculatively or ask for confirmation in chat first.";

// Null stands both for a missing member and for one that is not a string, so callers treat a wrong
// type as absent. The pointer refers into `arguments` and is good only as long as that value lives
// unchanged.
const std::string* string_member(const json::Value& arguments, std::string_view key) {
  const json::Value* found = json::find_member(arguments, key);
  return found != nullptr && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

// A completed sandboxed run as one text.
std::string sandbox_text(const sandbox::SandboxOutput& output) {
  // The order is fixed: stdout, stderr, the denied marker, the exit code. With stdout "a", stderr
  // "b\n" and exit code 2 the text becomes "a\n[stderr] b\n(exit code: 2)": one newline is added
  // after "a" and none after "b\n".
  std::string text = output.stdout_text;
  // Starts a new line only where one is missing, so no blank line appears and an empty text does
  // not begin with a newline.
  auto separate = [&text] {
    if (!text.empty() && !text.ends_with('\n')) text += '\n';
  };
  if (!output.stderr_text.empty()) {
    separate();
    text += "[stderr] " + output.stderr_text;
  }
  if (output.access_denied) {
    separate();
    text += kAccessDeniedMarker;
  }
  if (output.exit_code != 0) {
    separate();
    text += fmt::format("(exit code: {})", output.exit_code);
  }
  // Reached only by a run with exit code 0, no output on either stream and no denied access; the
  // model gets a clear statement in place of an empty string.
  if (text.empty()) text = "(no output)";
  return text;
}

// Cuts the text to kShellCaptureLimit bytes at a UTF-8 character boundary, then adds at most one
// notice. The notice comes after the cut, so the final text can be longer than the limit by its
// length.
ToolResult shaped_result(std::string text, bool incomplete, std::string_view command) {
  const bool cut = text.size() > kShellCaptureLimit;
  if (cut) text = std::string(utf8_prefix_within_bytes(text, kShellCaptureLimit));
  // The runner's own truncation wins over the cut made here: when both happened only the first
  // notice is given, while `truncated` is set in either case.
  if (incomplete) {
    text = std::string(kOutputIncomplete) + text;
  } else if (cut) {
    text += fmt::format("\n\n(Output truncated at {} chars)", kShellCaptureLimit);
  }
  // The preview is a separate copy because the model's output keeps its bytes as they are. "\r\n"
  // becomes "\n", a lone "\r" stays, and one final newline is dropped: "a\r\nb\r\n" turns into
  // "a\nb".
  std::string preview;
  preview.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    preview += text[i];
  }
  if (preview.ends_with('\n')) preview.pop_back();
  return ToolResult{.title = "$ " + cut_title_value(command, kTitleBytes, TitleCut::bytes),
                    .output = text,
                    .preview = std::move(preview),
                    .data = std::nullopt,
                    .truncated = cut || incomplete};
}

constexpr std::string_view kPrivateKeyPrinted =
    "Output withheld: the command printed a private key, a sign-in that is never open to the agent. Do not try another "
    "way to read it; tell the user that this file is protected.";

// What the model gets of a command's output: the file tools' content check
// holds for it, whatever file the command printed.
ToolOutcome screened_result(std::string_view text, bool incomplete, std::string_view command) {
  // Screening sees the whole text before shaped_result cuts it, so the decision does not depend on
  // where the limit falls. What is shaped afterwards is the text the screening returned, not the
  // raw one.
  auto screened = screened_for_model(text);
  if (!screened) return unexpected(std::string(kPrivateKeyPrinted));
  return shaped_result(std::move(*screened), incomplete, command);
}

// Rounds toward zero: 1500 ms gives "1", and a limit below one second gives "0". Used for messages
// only, not for the timeout itself.
std::string whole_seconds(std::chrono::nanoseconds limit) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}

// One class serves both variants. Its two fields are set in the constructor and only read
// afterwards, so calls share no changing state here. The coroutines read them through `this` after
// suspending, which means the tool must outlive every execution it has started.
class ShellTool final : public AgentTool {
 public:
  ShellTool(ShellVariant variant, ShellRunSettings settings) : variant_(variant), settings_(std::move(settings)) {}
  std::string name() const override { return "shell"; }
  ToolDefinition definition() const override { return shell_tool_definition(variant_); }
  ToolExecution execute(json::Value arguments, std::shared_ptr<ToolContext> context) const override;

 private:
  // The refusal of the first check the call fails, in the order the model learns them.
  std::optional<std::string> refusal(const std::string& command, const json::Value& arguments,
                                     const ToolContext& context) const;
  // Both runners take their arguments by value, so the coroutine frame owns them across its
  // suspensions.
  ToolExecution run_sandboxed(std::string command, fs::path working_dir, fs::path workspace) const;
  ToolExecution run_on_host(std::string command, fs::path working_dir) const;

  ShellVariant variant_;
  ShellRunSettings settings_;
};

// Checks that depend on the variant are mixed with two that hold for both: the run's lock and the
// trailing "&". An empty optional means the call may go on. For a host run the approval is not
// settled here but later, in execute.
std::optional<std::string> ShellTool::refusal(const std::string& command, const json::Value& arguments,
                                              const ToolContext& context) const {
  const auto home = core::home_dir();
  if (variant_.host_escalation) {
    // An unsupported value ends the call here. execute parses the same arguments again and
    // dereferences the result unchecked, which relies on this step having passed.
    auto permissions = parse_sandbox_permissions(arguments);
    if (!permissions) return permissions.error();
    const json::Value* legacy = json::find_member(arguments, "execution_mode");
    // The older argument form has no justification to offer, so it is excused from that rule. It
    // counts only when sandbox_permissions is no string, the same precedence
    // parse_sandbox_permissions uses.
    const bool legacy_form = string_member(arguments, "sandbox_permissions") == nullptr && legacy != nullptr &&
                             legacy->is_string() && legacy->get_ref<const std::string&>() == "require_approval";
    const std::string* justification = string_member(arguments, "justification");
    // A blank justification counts as none, since its purpose is to give the user a reason to
    // read.
    if (*permissions == SandboxPermissions::require_escalated && !legacy_form &&
        (justification == nullptr || core::is_blank(*justification))) {
      return "justification is required when sandbox_permissions=require_escalated";
    }
    if (command_touches_protected_paths(command, context.data_dir, kSkillEntries, home)) {
      return "Command blocked: skill definitions are managed by the enabled-skill catalog. Load only an advertised skill "
             "location with read_file instead.";
    }
  }
  if (variant_.protect_app_data && command_touches_protected_paths(command, context.data_dir, kManagedAppData, home)) {
    return "Command blocked: it touches protected app data. Use the dedicated tools instead: read_file / write_file / "
           "edit_file.";
  }
  // The lock applies only to runs that set it. It opens either through a word in the user's own
  // command or through a loaded enabled skill; a null enabled_skill_loaded counts as no skill
  // loaded.
  if (context.host_access_locked && !shell_lock_lifted_by(context.command_text()) &&
      !(context.enabled_skill_loaded && context.enabled_skill_loaded->load())) {
    return std::string(kShellLocked);
  }
  // The chat variant skips this whole block, as its description accepts complete shell expressions
  // and leaves the limits to the sandbox or the user's approval.
  if (!variant_.host_escalation) {
    const std::string preview = shell_command_preview(command);
    // Comes before the word checks because those look only at the first word of each segment:
    // "echo $(rm x)" is a single segment whose word is "echo".
    if (contains_subshell_operator(command)) {
      return fmt::format("Command blocked: contains shell injection patterns (subshell operators). Command: '{}'", preview);
    }
    if (auto word = detect_destructive_command(command)) {
      return fmt::format("Command blocked: '{}' is in the denylist (dangerous system operations). Command: '{}'", *word,
                         preview);
    }
    // Deleting words are not refused outright like the denylist above; they need an approval
    // recorded for these arguments. The message names just the word that was found, such as "rm",
    // after the gate's own text.
    if (auto deleting = find_deleting_command(command)) {
      if (auto approved = require_destructive_approval(context.approval_store, "shell", arguments); !approved) {
        return fmt::format("{} Pending command: '{}'.", approved.error(), *deleting);
      }
    }
    if (auto name = find_blocked_env_assignment(command)) {
      return fmt::format(
          "Command blocked: leading env var '{}' is in the blocklist. If you need to customize the environment, write a "
          "short script file that sets the var internally and run that. Command: '{}'",
          *name, preview);
    }
  }
  // White space is trimmed first, so "sleep 5 & " is refused like "sleep 5 &". This holds for both
  // variants and for host runs.
  if (core::trim_white_space(command).ends_with('&')) return "Background processes (ending with &) are not allowed";
  return std::nullopt;
}

// The order of the steps matters: refusals first, so a refused call creates no folder; then the
// workspace, which both kinds of run need; then the approval; and the run last.
ToolExecution ShellTool::execute(json::Value arguments, std::shared_ptr<ToolContext> context) const {
  const std::string* command_member = string_member(arguments, "command");
  if (command_member == nullptr) co_return unexpected(std::string("Missing required parameter: command"));
  const std::string command = *command_member;
  if (auto refused = refusal(command, arguments, *context)) co_return unexpected(std::move(*refused));

  const fs::path workspace = assistant_shell_workspace_dir(context->data_dir);
  // The closure holds its own copy of the path, so the blocking step does not depend on this
  // frame's local.
  auto create = [workspace] { return ensure_assistant_workspace(workspace); };
  auto created = co_await run_blocking_step(std::move(create), "Assistant workspace creation");
  // Two layers of failure: the outer one means the step itself did not complete, the inner one
  // that the folder could not be created.
  if (!created) co_return unexpected(std::move(created.error()));
  if (!*created) co_return unexpected("Failed to create Assistant workspace: " + created->error());

  // Without host_escalation the permissions are not even parsed, so a voice call that sends
  // sandbox_permissions still goes to the sandbox.
  const bool on_host =
      variant_.host_escalation && *parse_sandbox_permissions(arguments) != SandboxPermissions::use_default;
  if (on_host) {
    // Asked last because a recorded approval is used up by asking. A call that fails a check or
    // gets no workspace has not spent it.
    if (auto pending = shell_approval_pending_message(*context, arguments)) co_return unexpected(std::move(*pending));
  }
  // From here the command runs: what it prints reaches the model, failed or not.
  note_outside_content(*context);
  ToolOutcome ran;
  if (on_host) {
    ran = co_await run_on_host(command, workspace);
  } else if (variant_.host_escalation) {
    ran = co_await run_sandboxed(command, workspace, workspace);
  } else {
    // The voice form starts in the home folder, or in the data folder when no home is known. The
    // start folder grants no write access; the workspace is passed separately for that.
    ran = co_await run_sandboxed(command, core::home_dir().value_or(context->data_dir), workspace);
  }
  co_return ran;
}

// The result has three layers, taken apart in order: no value from the timeout means the limit
// passed, an error inside it means the sandbox did not run the command, and only then is there
// output. None of the failures leads to run_on_host.
ToolExecution ShellTool::run_sandboxed(std::string command, fs::path working_dir, fs::path workspace) const {
  auto argv = bash_argv(command);
  if (!argv) co_return unexpected(std::move(argv.error()));
  // `command` is passed on without being moved away, because the title of the result is still made
  // from it below.
  auto run = co_await core::runtime::timeout(
      settings_.time_limit,
      sandbox::run_assistant_shell_sandboxed(std::move(*argv), std::move(working_dir), std::move(workspace),
                                             build_shell_child_environment(), settings_.sandbox_runner));
  if (!run) co_return unexpected(fmt::format(fmt::runtime(kSandboxTimedOut), whole_seconds(settings_.time_limit)));
  if (!*run) co_return unexpected(fmt::format("{} {}", kSandboxUnavailable, run->error()));
  co_return screened_result(sandbox_text(**run), (*run)->output_limit_exceeded, command);
}

// The captured text arrives as one string, so sandbox_text has no part here. No incomplete flag
// comes with it either; the only truncation reported is the cut in shaped_result.
ToolExecution ShellTool::run_on_host(std::string command, fs::path working_dir) const {
  auto run = co_await core::runtime::timeout(settings_.time_limit, run_shell_command_captured(command, std::move(working_dir)));
  if (!run) co_return unexpected("Command timed out after " + whole_seconds(settings_.time_limit) + " seconds");
  if (!*run) co_return unexpected("Command execution failed: " + run->error());
  co_return screened_result(**run, false, command);
}

}  // namespace shell

// Only `command` is required by the schema. The need for a justification depends on the value of
// another parameter, so refusal enforces it at call time. Without host_escalation the model is
// offered `command` alone.
ToolDefinition shell_tool_definition(const ShellVariant& variant) {
  std::vector<std::pair<std::string, ParameterSchema>> properties = {
      {"command", schema_string("bash command to execute")}};
  if (variant.host_escalation) {
    ParameterSchema permissions =
        schema_string_enum(shell::kPermissionsDescription, {"use_default", "require_escalated"});
    permissions.default_value = json::Value("use_default");
    properties.emplace_back("sandbox_permissions", std::move(permissions));
    properties.emplace_back(
        "justification", schema_string("Required for require_escalated: a short user-facing reason why host-side execution "
                                       "is needed."));
  }
  return {"shell", shell::description(variant), schema_object(std::move(properties), {"command"})};
}

// Takes any variant and settings, which lets a caller set its own time limit or runner path; the
// two makers below are fixed to the defaults.
std::shared_ptr<const AgentTool> make_configured_shell_tool(ShellVariant variant, ShellRunSettings settings) {
  return std::make_shared<shell::ShellTool>(variant, std::move(settings));
}

// Empty settings keep the defaults: 60 seconds, and the runner beside the executable.
std::shared_ptr<const AgentTool> make_shell_tool() { return make_configured_shell_tool(kVoiceAssistantShell, {}); }

std::shared_ptr<const AgentTool> make_chat_shell_tool() { return make_configured_shell_tool(kChatShell, {}); }

// The first of the two members that is a string decides alone. With sandbox_permissions
// "use_default" and execution_mode "require_approval" the answer is use_default, and an unknown
// sandbox_permissions fails without a look at the older member.
Result<SandboxPermissions> parse_sandbox_permissions(const json::Value& arguments) {
  if (const std::string* value = shell::string_member(arguments, "sandbox_permissions")) {
    if (*value == "require_escalated") return SandboxPermissions::require_escalated;
    if (*value == "use_default") return SandboxPermissions::use_default;
    return fail(fmt::format("Unsupported sandbox_permissions '{}'. Use '{}' or '{}'.", *value, "use_default",
                            "require_escalated"));
  }
  if (const std::string* legacy = shell::string_member(arguments, "execution_mode")) {
    if (*legacy == "require_approval") return SandboxPermissions::require_escalated;
    if (*legacy == "inspect") return SandboxPermissions::use_default;
    return fail(fmt::format("Unsupported legacy execution_mode '{}'.", *legacy));
  }
  return SandboxPermissions::use_default;
}

fs::path assistant_shell_workspace_dir(const fs::path& data_dir) { return data_dir / "tmp" / "assistant-shell"; }

// Runs before every command that passed the checks; a folder that already exists is no error. The
// error_code overload turns a file system failure into a result instead of an exception.
Result<void> ensure_assistant_workspace(const fs::path& workspace) {
  std::error_code ec;
  fs::create_directories(workspace, ec);
  if (ec) return fail(core::system_error_text(ec));
  return {};
}

// The gate is keyed by the tool name and the complete arguments, so a changed command or
// justification is a different call. The gate's own error is dropped in favour of the fixed text,
// whereas refusal passes it on for deleting commands.
std::optional<std::string> shell_approval_pending_message(const ToolContext& context, const json::Value& arguments) {
  if (require_destructive_approval(context.approval_store, "shell", arguments)) return std::nullopt;
  return std::string(shell::kEscalationPending);
}

}  // namespace orvane::agent
