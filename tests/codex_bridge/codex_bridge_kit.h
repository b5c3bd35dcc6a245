#pragma once
// Shared bits of the Codex turn tests: a fake app-server (a shell script
// that prints scripted lines and writes each answer it reads to a file), a
// run state with a registry of fake tools, and the events a run emitted.
#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "agent/codex/codex_app_server.h"
#include "agent/codex/codex_discovery.h"
#include "codex_bridge/codex_run_state.h"
#include "agent_tools/tool_registry.h"
#include "core/events.h"
#include "json/read_write.h"
#include "support/fake_event_delivery.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::agent::codex::testing {

// A script step that prints these lines (JSON texts, one per line).
inline std::string say(const std::vector<std::string>& lines) {
  std::string step = "cat <<'LINES'\n";
  for (const auto& line : lines) step += line + "\n";
  return step + "LINES\n";
}
// A script step that waits for one answer and keeps it.
inline const std::string kAwaitAnswer = "read -r answer; printf '%s\\n' \"$answer\" >> \"$0.answers\"\n";

// The notification `method` of thread "th" with `params` merged over {"threadId": "th"}.
inline std::string notification(const std::string& method, const std::string& params_json) {
  json::Value params = json::parse(params_json).value();
  if (!params.contains("threadId")) params["threadId"] = "th";
  return json::write_compact(json::Value{{"method", method}, {"params", params}});
}
inline std::string delta(const std::string& item, const std::string& text, const std::string& turn = "tu") {
  return notification("item/agentMessage/delta",
                      json::write_compact(json::Value{{"turnId", turn}, {"itemId", item}, {"delta", text}}));
}
inline std::string completed(const std::string& status = "completed", const std::string& extra = "") {
  return notification("turn/completed", R"({"turn":{"id":"tu","status":")" + status + "\"" + extra + "}}");
}

struct FakeAppServer {
  test::TempDir folder;
  std::filesystem::path program;

  explicit FakeAppServer(const std::string& body) {
    program = folder / "codex";
    std::ofstream(program) << "#!/bin/sh\n" << body << "sleep 30\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }
  std::vector<std::string> answers() const {
    std::vector<std::string> lines;
    std::ifstream in(program.string() + ".answers");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  boost::asio::awaitable<CodexAppServer> start() const {
    CodexChildSpec launch;
    launch.program = program;
    co_return std::move(co_await start_codex_app_server(std::move(launch))).value();
  }
};

// The app-server half of a fake program that answers the start-up requests:
// initialize, the account of its configuration (no MCP servers), the thread, the turn.
inline const std::string kAnswersStartUp =
    "read -r l; echo '{\"id\":1,\"result\":{}}'; read -r l\n"
    "read -r l; echo '{\"id\":2,\"result\":{\"config\":{},\"origins\":{}}}'\n"
    "read -r l; echo '{\"id\":3,\"result\":{\"thread\":{\"id\":\"th\"}}}'\n"
    "read -r l; echo '{\"id\":4,\"result\":{\"turn\":{\"id\":\"tu\"}}}'\n";

// A fake Codex program named by ORVANE_CODEX_BIN: the two probes, then
// `app_server` as the app-server, which records its process id beside the program.
struct FakeCodexProgram {
  test::TempDir bin;
  std::optional<test::ScopedEnv> explicit_program;

  void write(const std::string& version, const std::string& help, const std::string& app_server) {
    const auto path = bin / "codex";
    std::ofstream(path) << "#!/bin/sh\ncase \"$1\" in --version)\n" << version << "\n;; esac\n"
                        << "[ \"$2\" = --help ] && {\n" << help << "\n}\n"
                        << "echo $$ > \"$0.pid\"\n" << app_server << "\nsleep 30\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    explicit_program.emplace(std::string(kCodexBinVariable), path.string());
  }
  void working(const std::string& app_server) { write("echo codex-cli 0.177.3; exit 0", "exit 0", app_server); }
  std::optional<pid_t> app_server_pid() const {
    std::ifstream in((bin / "codex").string() + ".pid");
    pid_t pid = 0;
    return in >> pid ? std::optional<pid_t>(pid) : std::nullopt;
  }
  bool has(const std::string& marker) const { return std::filesystem::exists(bin.path().string() + "/codex." + marker); }
};

// A tool of the test's own: `body` runs for each call.
inline std::shared_ptr<const AgentTool> fake_tool(std::string name, ToolBody body) {
  ParameterSchema parameters;
  parameters.type = "object";
  return make_declared_tool(ToolDefinition{std::move(name), "A tool of the test.", parameters}, std::move(body));
}

inline ToolBody answering(std::string output, std::optional<json::Value> data = std::nullopt, std::string title = "") {
  return [output = std::move(output), data = std::move(data), title = std::move(title)](json::Value,
                                                                                        std::shared_ptr<ToolContext>)
             -> ToolExecution { co_return ToolResult{title, output, output, data, false, 0}; };
}

// The events of one run, as the windows receive them.
struct RunEvents {
  std::shared_ptr<test::FakeEventDelivery> delivery = std::make_shared<test::FakeEventDelivery>(
      std::vector<std::string>{"main"});
  core::EventBus bus{delivery};

  std::vector<json::Value> payloads(const std::string& event) const {
    std::vector<json::Value> found;
    for (const auto& delivered : delivery->delivered())
      if (delivered.event == event) found.push_back(json::parse(delivered.payload_json).value());
    return found;
  }
  std::vector<std::string> agent_types() const {
    std::vector<std::string> types;
    for (const auto& payload : payloads("agent-event")) types.push_back(payload["type"].get<std::string>());
    return types;
  }
};

// A run state over a registry of `tools`, its data folder `config_dir`.
inline CodexRunState run_state(const std::filesystem::path& config_dir, RunEvents* events,
                               std::vector<std::shared_ptr<const AgentTool>> tools = {}) {
  CodexRunState state;
  state.events = events ? &events->bus : nullptr;
  state.profile = AgentProfile::assistant_chat;
  state.run_id = "chat_test";
  state.tool_registry = std::make_shared<ToolRegistry>();
  for (auto& tool : tools) state.tool_registry->register_agent_tool(std::move(tool));
  state.tool_context = std::make_shared<ToolContext>();
  state.tool_context->data_dir = config_dir;
  return state;
}

}  // namespace orvane::agent::codex::testing
