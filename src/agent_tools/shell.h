#pragma once
// shell: runs one bash command and hands back its output. Every run goes
// through the bubblewrap sandbox (writes only in the Assistant workspace and
// a private temporary folder, no network); no failure of the sandbox ever
// runs a command unconfined. The voice assistant's form runs in the user's
// home folder behind its lock words, denylist and deleting-command gate; the
// chat's form runs in the workspace and may run one exact call on the host
// once the user approved it. Every run is bounded in time and output.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "agent_tools/agent_tool.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::agent {

struct ShellVariant {
  bool protect_app_data = false;  // refuse commands naming memory, skills or the history store
  bool host_escalation = false;   // offer sandbox_permissions: the host after the user's approval
};
inline constexpr ShellVariant kVoiceAssistantShell{.protect_app_data = true, .host_escalation = false};
inline constexpr ShellVariant kChatShell{.protect_app_data = false, .host_escalation = true};

struct ShellRunSettings {
  std::chrono::nanoseconds time_limit = std::chrono::seconds(60);  // of every run, on the runtime's clock
  std::filesystem::path sandbox_runner{};  // empty: the runner beside the application's executable
};

enum class SandboxPermissions { use_default, require_escalated };

ToolDefinition shell_tool_definition(const ShellVariant& variant);
std::shared_ptr<const AgentTool> make_shell_tool();
std::shared_ptr<const AgentTool> make_chat_shell_tool();
std::shared_ptr<const AgentTool> make_configured_shell_tool(ShellVariant variant, ShellRunSettings settings);

// sandbox_permissions, else the legacy execution_mode, else use_default.
Result<SandboxPermissions> parse_sandbox_permissions(const json::Value& arguments);

// <data>/tmp/assistant-shell: the folder sandboxed commands may write to.
std::filesystem::path assistant_shell_workspace_dir(const std::filesystem::path& data_dir);
// Creates it with its missing parents; the system's text on failure.
Result<void> ensure_assistant_workspace(const std::filesystem::path& workspace);

// Nothing when an approval of exactly this call was recorded (it is used up),
// else the text that tells the model the call waits for the user.
std::optional<std::string> shell_approval_pending_message(const ToolContext& context, const json::Value& arguments);

}  // namespace orvane::agent
