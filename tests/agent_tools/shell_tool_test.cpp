// The shell tool through the registry with real bash in the real sandbox:
// the check chain with its refusal texts, the shaping of what a command
// printed, the time limit that leaves no process behind, confinement of
// writes and of the environment, and the chat's one-time host escalation.
#include <dirent.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "agent/destructive_approval.h"
#include "agent/parameter_schema.h"
#include "agent_tools/shell.h"
#include "agent_tools/tool_registry.h"
#include "core/runtime/runtime.h"
#include "support/process_state.h"
#include "support/runtime_options.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;
using json::Value;

constexpr std::string_view kBlockedInVoice = "Destructive operations are blocked in this profile.";
constexpr std::string_view kEscalationPending =
    "该 Shell 命令需要宿主文件写入权限，当前尚未执行。运行时会在当前工具调用中展示完整参数并等待一次性审批；不要在聊天中再次"
    "询问、重试或声称已经完成。";
constexpr std::string_view kIncomplete =
    "[Shell output incomplete: the command runner truncated output at its configured byte limit. Narrow the command or "
    "paginate the query.]\n";
constexpr std::string_view kLocked =
    "Shell is locked for this run: the user's command did not explicitly ask to run a command, and no enabled skill "
    "instructed it. Do not retry. If the task truly needs a command, tell the user via respond(mode=\"notify\") to say "
    "so explicitly (e.g. \"run ls\").";

// Any process whose arguments hold `marker`, seen in /proc.
bool process_with_argument(std::string_view marker) {
  DIR* proc = ::opendir("/proc");
  bool found = false;
  while (dirent* entry = ::readdir(proc)) {
    const pid_t pid = std::atoi(entry->d_name);
    if (pid > 0 && test::command_line_of(pid).find(marker) != std::string::npos) found = true;
  }
  ::closedir(proc);
  return found;
}

// What `seq 1 100000 | head -c <bytes>` prints: varied lines, which the
// registry's filter of binary-looking output leaves alone.
std::string numbered_lines(std::size_t bytes) {
  std::string text;
  for (int n = 1; text.size() < bytes; ++n) text += std::to_string(n) + "\n";
  return text.substr(0, bytes);
}

// Long outputs are compared without printing them whole.
void expect_same_text(const std::string& actual, const std::string& expected, const char* name) {
  EXPECT_TRUE(actual == expected) << name << ": " << actual.size() << " bytes, expected " << expected.size()
                                  << "; starts " << actual.substr(0, 200);
}

// A home with the data folder inside it, and a temporary root of its own:
// the sandbox hides the temporary root, so the home must lie elsewhere.
class ShellTool : public ::testing::Test {
 protected:
  ShellTool() {
    fs::create_directories(data_);
    fs::create_directories(dir_ / "tmp");
  }

  std::shared_ptr<ToolContext> voice_run(std::string spoken = "run it") {
    auto context = std::make_shared<ToolContext>();
    context->data_dir = data_;
    context->host_access_locked = true;
    context->user_command = std::move(spoken);
    return context;
  }
  std::shared_ptr<ToolContext> chat_run() {
    auto context = std::make_shared<ToolContext>();
    context->data_dir = data_;
    install_destructive_approval_store(context->approval_store);
    return context;
  }
  ToolOutcome call(const ShellVariant& variant, Value arguments, std::shared_ptr<ToolContext> context,
                   std::chrono::nanoseconds limit = std::chrono::seconds(60)) {
    ToolRegistry registry;
    registry.set_log_enabled(false);
    registry.register_agent_tool(make_configured_shell_tool(variant, {.time_limit = limit, .sandbox_runner = ORVANE_SANDBOX_RUNNER}));
    auto joined = runtime_.spawn(registry.execute_registered_tool("shell", std::move(arguments), std::move(context))).join();
    if (!joined) return std::unexpected(std::string("aborted"));
    return std::move(*joined);
  }
  ToolOutcome voice(std::string command, std::string spoken = "run it") {
    return call(kVoiceAssistantShell, {{"command", std::move(command)}}, voice_run(std::move(spoken)));
  }
  ToolOutcome chat(Value arguments) { return call(kChatShell, std::move(arguments), chat_run()); }

  test::TempDir dir_;
  fs::path home_ = dir_ / "home";
  fs::path data_ = home_ / ".config" / "Orvane";
  test::ScopedEnv home_env_{"HOME", home_.string()};
  test::ScopedEnv tmp_env_{"TMPDIR", (dir_ / "tmp").string()};
  core::runtime::Runtime runtime_{test::two_workers()};
};

TEST_F(ShellTool, ChecksRefuseInTheirOrderWithTheirTexts) {
  struct Case {
    const char* name;
    ShellVariant variant;
    Value arguments;
    std::string spoken;  // voice runs only
    std::string error;   // empty: the command runs
  };
  auto denied = [](std::string word, std::string command) {
    return "Command blocked: '" + word + "' is in the denylist (dangerous system operations). Command: '" + command + "'";
  };
  const std::string subshell = "Command blocked: contains shell injection patterns (subshell operators). Command: '";
  const std::string protected_data =
      "Command blocked: it touches protected app data. Use the dedicated tools instead: read_file / write_file / edit_file.";
  const std::string long_command = "echo " + std::string(90, 'x') + " `id`";
  const Case cases[] = {
      {"no command", kVoiceAssistantShell, Value::object(), "run", "Missing required parameter: command"},
      {"numeric command", kChatShell, {{"command", 3}}, "", "Missing required parameter: command"},
      // The lock words.
      {"nothing asks for a command", kVoiceAssistantShell, {{"command", "ls"}}, "what is the weather", std::string(kLocked)},
      {"a longer word is no lock word", kVoiceAssistantShell, {{"command", "ls"}}, "I am running late", std::string(kLocked)},
      {"an English lock word", kVoiceAssistantShell, {{"command", "true"}}, "Please RUN git status", ""},
      {"underscore separates words", kVoiceAssistantShell, {{"command", "true"}}, "do make_things", ""},
      {"a Chinese lock word", kVoiceAssistantShell, {{"command", "true"}}, "帮我执行一下", ""},
      // The deleting gate, the denylist and segments.
      {"a leading assignment before rm", kVoiceAssistantShell, {{"command", "FOO=1 rm -rf build"}}, "run",
       std::string(kBlockedInVoice) + " Pending command: 'rm'."},
      {"rm behind &&", kVoiceAssistantShell, {{"command", "cd /tmp && 'RM' x"}}, "run",
       std::string(kBlockedInVoice) + " Pending command: 'rm'."},
      {"a suffixed denylisted program", kVoiceAssistantShell, {{"command", "/sbin/shutdown.exe -h"}}, "run",
       denied("shutdown.exe", "/sbin/shutdown.exe -h")},
      {"a suffixed deleting command", kVoiceAssistantShell, {{"command", "rm.exe x"}}, "run", denied("rm.exe", "rm.exe x")},
      {"a later segment", kVoiceAssistantShell, {{"command", "ls; sudo reboot"}}, "run", denied("sudo", "ls; sudo reboot")},
      {"a piped segment", kVoiceAssistantShell, {{"command", "echo 1 | \"/usr/bin/kill\" 1"}}, "run",
       denied("kill", "echo 1 | \"/usr/bin/kill\" 1")},
      {"a braced group", kVoiceAssistantShell, {{"command", "{ halt; }"}}, "run", denied("halt", "{ halt; }")},
      {"a blocked leading variable", kVoiceAssistantShell, {{"command", "NODE_OPTIONS=--inspect node app.js"}}, "run",
       "Command blocked: leading env var 'NODE_OPTIONS' is in the blocklist. If you need to customize the environment, "
       "write a short script file that sets the var internally and run that. Command: 'NODE_OPTIONS=--inspect node "
       "app.js'"},
      // Subshells, with the preview cut at 80 bytes.
      {"command substitution", kVoiceAssistantShell, {{"command", "echo $(id)"}}, "run", subshell + "echo $(id)'"},
      {"parameter expansion", kVoiceAssistantShell, {{"command", "echo ${HOME}"}}, "run", subshell + "echo ${HOME}'"},
      {"a backtick in a long command", kVoiceAssistantShell, {{"command", long_command}}, "run",
       subshell + long_command.substr(0, 80) + "...'"},
      {"subshells run in the chat", kChatShell, {{"command", "echo $(echo hi)"}}, "", ""},
      // Background execution.
      {"a trailing &", kVoiceAssistantShell, {{"command", "sleep 5 & "}}, "run",
       "Background processes (ending with &) are not allowed"},
      {"a trailing &&", kChatShell, {{"command", "true &&"}}, "", "Background processes (ending with &) are not allowed"},
      {"an & inside", kVoiceAssistantShell, {{"command", "echo a & echo b"}}, "run", ""},
      // Protected folders, however the data folder is written.
      {"memory through ~", kVoiceAssistantShell, {{"command", "cat ~/.config/orvane/memory/style.md"}}, "run", protected_data},
      {"skills through $HOME", kVoiceAssistantShell, {{"command", "ls $HOME/.CONFIG/Orvane/skills"}}, "run", protected_data},
      {"the data folder itself", kVoiceAssistantShell, {{"command", "head " + data_.string() + "/Memory/style.md"}}, "run",
       protected_data},
      {"history relative to home", kVoiceAssistantShell, {{"command", "wc -c .config\\orvane\\transcriptions.json"}}, "run",
       protected_data},
      {"skills in the chat", kChatShell, {{"command", "cat ~/.config/Orvane/skills/a/SKILL.md"}}, "",
       "Command blocked: skill definitions are managed by the enabled-skill catalog. Load only an advertised skill "
       "location with read_file instead."},
      {"memory is readable in the chat", kChatShell, {{"command", "ls ~/.config/Orvane/memory || true"}}, "", ""},
      {"the chat has no deleting gate", kChatShell, {{"command", "rm -f nothing-here"}}, "", ""},
      // Permissions of the chat.
      {"a case variant of use_default", kChatShell, {{"command", "true"}, {"sandbox_permissions", "Use_Default"}}, "",
       "Unsupported sandbox_permissions 'Use_Default'. Use 'use_default' or 'require_escalated'."},
      {"a blank justification", kChatShell,
       {{"command", "true"}, {"sandbox_permissions", "require_escalated"}, {"justification", " \t"}}, "",
       "justification is required when sandbox_permissions=require_escalated"},
      {"the legacy escalation needs none", kChatShell, {{"command", "true"}, {"execution_mode", "require_approval"}}, "",
       std::string(kEscalationPending)},
      {"an unknown legacy mode", kChatShell, {{"command", "true"}, {"execution_mode", "bogus"}}, "",
       "Unsupported legacy execution_mode 'bogus'."},
      {"the legacy inspection runs sandboxed", kChatShell, {{"command", "true"}, {"execution_mode", "inspect"}}, "", ""},
  };
  for (const Case& c : cases) {
    auto context = c.variant.host_escalation ? chat_run() : voice_run(c.spoken);
    const ToolOutcome outcome = call(c.variant, c.arguments, context);
    if (c.error.empty()) {
      EXPECT_TRUE(outcome.has_value()) << c.name << ": " << outcome.error();
    } else {
      ASSERT_FALSE(outcome.has_value()) << c.name << ": " << outcome->output;
      EXPECT_EQ(outcome.error(), c.error) << c.name;
    }
  }
}

TEST_F(ShellTool, AnEnabledSkillLiftsTheLock) {
  auto context = voice_run("tidy up");
  EXPECT_EQ(call(kVoiceAssistantShell, {{"command", "true"}}, context).error(), kLocked);
  context->enabled_skill_loaded->store(true);
  EXPECT_TRUE(call(kVoiceAssistantShell, {{"command", "true"}}, context).has_value());
}

TEST_F(ShellTool, ShapesWhatTheCommandPrinted) {
  struct Case {
    const char* name;
    std::string command, output;
    bool truncated;
  };
  const std::string ten_thousand = numbered_lines(10000);
  const Case cases[] = {
      {"both streams", "echo a; printf b >&2", "a\n[stderr] b", false},
      {"an exit code without output", "exit 3", "(exit code: 3)", false},
      {"nothing at all", "true", "(no output)", false},
      {"exactly the budget", "seq 1 100000 | head -c 10000", ten_thousand, false},
      {"past the budget", "seq 1 100000 | head -c 12000", std::string(kIncomplete) + ten_thousand, true},
      {"invalid UTF-8", "printf 'a\\377b'", "a\xEF\xBF\xBD" "b", false},
  };
  for (const Case& c : cases) {
    const ToolOutcome outcome = voice(c.command);
    ASSERT_TRUE(outcome.has_value()) << c.name << ": " << outcome.error();
    expect_same_text(outcome->output, c.output, c.name);
    EXPECT_EQ(outcome->truncated, c.truncated) << c.name;
  }
  const ToolOutcome lines = voice("printf 'one\\r\\ntwo\\n'");
  ASSERT_TRUE(lines.has_value()) << lines.error();
  EXPECT_EQ(lines->preview, "one\ntwo");
  const std::string long_command = "echo " + std::string(60, 'y');
  EXPECT_EQ(voice(long_command)->title, "$ " + long_command.substr(0, 50) + "...");
}

TEST_F(ShellTool, SandboxedRunsWriteOnlyInTheWorkspaceAndTheirTemporaryFolder) {
  const ToolOutcome home_write = voice("touch ~/x");
  ASSERT_TRUE(home_write.has_value()) << home_write.error();
  EXPECT_THAT(home_write->output, ::testing::HasSubstr("[sandbox: file access denied outside workspace-write roots]"));
  EXPECT_THAT(home_write->output, ::testing::EndsWith("(exit code: 1)"));
  EXPECT_FALSE(fs::exists(home_ / "x"));

  EXPECT_EQ(voice("touch \"$TMPDIR/x\" && pwd")->output, home_.string() + "\n");
  EXPECT_EQ(chat({{"command", "touch made && pwd"}})->output, (data_ / "tmp" / "assistant-shell").string() + "\n");
  EXPECT_TRUE(fs::exists(data_ / "tmp" / "assistant-shell" / "made"));
}

// An unapproved command starts from a short list of the application's
// variables: no credential reaches it whatever its name, nor a variable that
// injects code, nor an LC_ name that is not the locale's own.
TEST_F(ShellTool, TheSandboxedCommandGetsOnlyAShortListOfVariablesAndReadsUtf8) {
  test::ScopedEnv token("SECRET_TOKEN", "t0k3n"), key("OPENAI_API_KEY", "sk-test"), node("NODE_OPTIONS", "--require x"),
      database("DATABASE_URL", "postgres://user:db-pass@127.0.0.1/app"), mysql("MYSQL_PWD", "mysql-pass"),
      pat("GITHUB_PAT", "github-pat-value"), dsn("SENTRY_DSN", "https://dsn-key@127.0.0.1/1"),
      hook("SLACK_WEBHOOK_URL", "https://127.0.0.1/hook-secret"), other("ORVANE_PLAIN", "not-passed"),
      proxy("http_proxy", "http://proxy-user:proxy-pass@127.0.0.1:3128"), no_proxy("no_proxy", "localhost"),
      forwarded("LC_DEPLOY_TOKEN", "lc-carried-value"), term("TERM", "xterm"), time_zone("TZ", "Asia/Shanghai"),
      locale("LC_ALL", "C"), numeric("LC_NUMERIC", "C"), display("DISPLAY", ":7");
  const ToolOutcome sandboxed = voice("env");
  ASSERT_TRUE(sandboxed.has_value()) << sandboxed.error();
  const std::string& output = sandboxed->output;
  for (const char* value : {"t0k3n", "sk-test", "--require", "db-pass", "mysql-pass", "github-pat-value", "dsn-key",
                            "hook-secret", "not-passed", "proxy-user", "proxy-pass", "lc-carried-value", "_proxy=",
                            "DISPLAY="}) {
    EXPECT_THAT(output, ::testing::Not(::testing::HasSubstr(value)));
  }
  for (const char* entry : {"PATH=", "HOME=", "TERM=xterm\n", "TZ=Asia/Shanghai\n", "LC_NUMERIC=C\n"}) {
    EXPECT_THAT(output, ::testing::HasSubstr(entry));
  }
  // A character locale that is not UTF-8 gives way to one that is.
  EXPECT_THAT(output, ::testing::HasSubstr("LANG=C.UTF-8\n"));
  EXPECT_THAT(output, ::testing::Not(::testing::HasSubstr("LC_ALL=")));
}

// A command the user approved to run on the host starts from the
// application's environment: the desktop session's display, bus and SSH
// agent stay, so that xdg-open, notify-send or git push work; names that
// inject code or carry a credential go, and so does a proxy's password,
// with a scheme or without one.
TEST_F(ShellTool, AnApprovedHostCommandKeepsTheDesktopSession) {
  struct Row {
    const char* name;
    const char* value;
    const char* seen;  // the line the command prints, or nullptr when the variable is gone
  };
  const Row rows[] = {
      {"DISPLAY", ":7", "DISPLAY=:7"},
      {"WAYLAND_DISPLAY", "wayland-1", "WAYLAND_DISPLAY=wayland-1"},
      {"XAUTHORITY", "/home/u/.Xauthority", "XAUTHORITY=/home/u/.Xauthority"},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus", "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus"},
      {"SSH_AUTH_SOCK", "/run/user/1000/ssh-agent.socket", "SSH_AUTH_SOCK=/run/user/1000/ssh-agent.socket"},
      {"ORVANE_PLAIN", "passed", "ORVANE_PLAIN=passed"},
      {"LC_DEPLOY_NOTE", "kept-on-the-host", "LC_DEPLOY_NOTE=kept-on-the-host"},
      {"NODE_OPTIONS", "--require x", nullptr},
      {"LD_PRELOAD", "/tmp/x.so", nullptr},
      {"GIT_SSH_COMMAND", "ssh -i x", nullptr},
      {"OPENAI_API_KEY", "sk-test", nullptr},
      {"http_proxy", "http://proxy-user:proxy-pass@127.0.0.1:3128", "http_proxy=http://127.0.0.1:3128"},
      {"HTTPS_PROXY", "proxy-user:proxy-pass@127.0.0.1:3129", "HTTPS_PROXY=127.0.0.1:3129"},
      {"all_proxy", "socks5h://127.0.0.1:1080", "all_proxy=socks5h://127.0.0.1:1080"},
      {"no_proxy", "localhost", "no_proxy=localhost"},
  };
  std::vector<std::unique_ptr<test::ScopedEnv>> set;
  for (const Row& row : rows) set.push_back(std::make_unique<test::ScopedEnv>(row.name, row.value));
  auto approved = chat_run();
  const Value host_env = {{"command", "env"}, {"sandbox_permissions", "require_escalated"}, {"justification", "host"}};
  ASSERT_TRUE(grant_destructive_operation(approved->approval_store, {"shell", host_env}));
  const ToolOutcome host = call(kChatShell, host_env, approved);
  ASSERT_TRUE(host.has_value()) << host.error();
  const std::string lines = "\n" + host->output;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.seen) {
      EXPECT_THAT(lines, ::testing::HasSubstr("\n" + std::string(row.seen) + "\n"));
    } else {
      EXPECT_THAT(lines, ::testing::Not(::testing::HasSubstr("\n" + std::string(row.name) + "=")));
    }
  }
  EXPECT_THAT(lines, ::testing::Not(::testing::HasSubstr("proxy-pass")));
}

TEST_F(ShellTool, AnEscalationRunsOnTheHostOnceAfterItsApproval) {
  const fs::path target = home_ / "escalated";
  const Value arguments = {{"command", "echo once >> '" + target.string() + "'"},
                           {"sandbox_permissions", "require_escalated"},
                           {"justification", "write to the home folder"}};
  auto context = chat_run();
  EXPECT_EQ(call(kChatShell, arguments, context).error(), kEscalationPending);
  EXPECT_FALSE(fs::exists(target));

  auto pending = take_pending_destructive_operation(context->approval_store);
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(pending->tool, "shell");
  ASSERT_TRUE(grant_destructive_operation(context->approval_store, std::move(*pending)));
  const ToolOutcome approved = call(kChatShell, arguments, context);
  ASSERT_TRUE(approved.has_value()) << approved.error();
  EXPECT_EQ(approved->output, "(no output)");

  EXPECT_EQ(call(kChatShell, arguments, context).error(), kEscalationPending);
  std::ifstream written(target);
  const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "once\n");
}

TEST_F(ShellTool, HostRunsKeepTheirOwnShape) {
  auto context = chat_run();
  auto run = [&](std::string command) {
    const Value arguments = {{"command", command}, {"sandbox_permissions", "require_escalated"}, {"justification", "x"}};
    EXPECT_TRUE(grant_destructive_operation(context->approval_store, {"shell", arguments}));
    return call(kChatShell, arguments, context);
  };
  EXPECT_EQ(run("echo a; printf b >&2")->output, "a\n\n[stderr] b");
  EXPECT_EQ(run("exit 3")->output, "Command exited with code 3");
  EXPECT_EQ(run("printf x; exit 3")->output, "x\n(exit code: 3)");
  const ToolOutcome flood = run("seq 1 100000 | head -c 12000; sleep 30");
  ASSERT_TRUE(flood.has_value()) << flood.error();
  const std::string captured =
      "[Assistant shell output truncated after 10000 captured bytes; process terminated]\n" + numbered_lines(10000);
  expect_same_text(flood->output, captured.substr(0, 10000) + "\n\n(Output truncated at 10000 chars)", "flood");
  EXPECT_TRUE(flood->truncated);
}

TEST_F(ShellTool, TheTimeLimitLeavesNoProcessOfTheCommand) {
  struct Case {
    const char* name;
    ShellVariant variant;
    Value extra;
    std::string error;
  };
  const Case cases[] = {
      {"sandboxed", kVoiceAssistantShell, Value::object(),
       "Shell 沙箱命令运行超过 1 秒，已终止；工作区内可能留有部分结果。"},
      {"on the host", kChatShell, {{"sandbox_permissions", "require_escalated"}, {"justification", "x"}},
       "Command timed out after 1 seconds"},
  };
  int marker = 4321;
  for (const Case& c : cases) {
    const std::string sleeper = "sleep " + std::to_string(++marker) + ".5";
    Value arguments = c.extra;
    arguments["command"] = "bash -c '" + sleeper + "' & " + sleeper;
    auto context = c.variant.host_escalation ? chat_run() : voice_run();
    if (context->approval_store) {
      ASSERT_TRUE(grant_destructive_operation(context->approval_store, {"shell", arguments}));
    }
    EXPECT_EQ(call(c.variant, arguments, context, std::chrono::seconds(1)).error(), c.error) << c.name;
    for (int i = 0; i < 200 && process_with_argument(sleeper); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(process_with_argument(sleeper)) << c.name;
  }
}

TEST(ShellDefinition, OnlyTheChatOffersEscalation) {
  const auto voice = serialize_json_schema(shell_tool_definition(kVoiceAssistantShell).parameters);
  EXPECT_EQ(voice.dump(), R"({"properties":{"command":{"description":"bash command to execute","type":"string"}},)"
                          R"("required":["command"],"type":"object"})");
  const auto chat = serialize_json_schema(shell_tool_definition(kChatShell).parameters);
  EXPECT_EQ(chat["properties"]["sandbox_permissions"]["enum"], Value::array({"use_default", "require_escalated"}));
  EXPECT_EQ(chat["properties"]["sandbox_permissions"]["default"], "use_default");
  EXPECT_TRUE(chat["properties"].contains("justification"));
  for (const auto& variant : {kVoiceAssistantShell, kChatShell}) {
    EXPECT_THAT(shell_tool_definition(variant).description, ::testing::StartsWith("Execute a bash command in the "));
    EXPECT_THAT(shell_tool_definition(variant).description, ::testing::Not(::testing::HasSubstr("PowerShell")));
  }
}

}  // namespace
}  // namespace orvane::agent
