#pragma once
// A run of the real run_agent against a scripted Chat Completions service on
// 127.0.0.1, on virtual time, with test tools in a real registry: the
// "agent-event" payloads it emitted, its stored record and what its tools saw.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "agent_records/run_store.h"
#include "agent_runner/run_agent.h"
#include "agent_tools/agent_tool.h"
#include "core/events.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "json/read_write.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace orvane::agent::runner_test {

using json::Value;

struct ScriptedCall {
  std::string id;
  std::string name;
  Value arguments = Value::object();
};

// One Chat Completions answer; `usage` as the service reports it.
inline std::string chat_reply(std::optional<std::string> text, const std::vector<ScriptedCall>& calls = {},
                              Value usage = Value{{"prompt_tokens", 10}, {"completion_tokens", 5}}) {
  Value message{{"role", "assistant"}, {"content", text ? Value(*text) : Value()}};
  for (const ScriptedCall& call : calls) {
    message["tool_calls"].push_back({{"id", call.id},
                                     {"type", "function"},
                                     {"function", {{"name", call.name}, {"arguments", call.arguments.dump()}}}});
  }
  return Value{{"choices", {{{"index", 0}, {"message", message}, {"finish_reason", "stop"}}}}, {"usage", usage}}.dump();
}

// What the test tools did, in order ("start read_file", "end read_file").
class ToolLog {
 public:
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool has(const std::string& line) const {
    const auto all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class AgentRunTest : public ::testing::Test {
 protected:
  AgentRunTest() {
    bus.listen("agent-event", [this](std::string_view payload) {
      std::lock_guard lock(events_mutex);
      events.push_back(json::parse(payload).value());
    });
    config.provider = "deepseek";
    config.model = "test-model";  // no rule knows it: a window of 32000
    config.base_url = model.url("/v1");
    config.api_key = "sk-test-secret-key-123456";
    config.system_prompt = "You are the assistant.";
    context->data_dir = data_dir.path();
  }

  void reply(std::string body) { reply(test::HttpReply::json(std::move(body))); }
  void reply(test::HttpReply answer) { model.on("POST", "/v1/chat/completions", std::move(answer)); }

  // A tool that logs its start and end, waits `work` on the virtual clock and answers `output` (or fails).
  void add_tool(std::string name, std::chrono::seconds work = std::chrono::seconds(0), std::string output = "done",
                bool fails = false, std::optional<Value> data = std::nullopt) {
    auto log = tool_log;
    registry->register_agent_tool(make_declared_tool(
        ToolDefinition{name, "A test tool.", schema_object({}, {})},
        [log, name, work, output, fails, data](Value, std::shared_ptr<ToolContext>) -> ToolExecution {
          auto seen = log;
          const std::string tool = name;
          const auto duration = work;
          const std::string text = output;
          const bool failing = fails;
          const std::optional<Value> extra = data;
          seen->add("start " + tool);
          if (duration.count() > 0) co_await core::runtime::sleep(duration);
          seen->add("end " + tool);
          if (failing) co_return std::unexpected(text);
          co_return ToolResult{.title = tool + ": ok", .output = text, .preview = text, .data = extra};
        }));
  }

  AgentRunHost host() {
    AgentRunHost host;
    host.events = &bus;
    host.switches = [this] { return AgentRunSwitches{.agent_trace_viewer = trace_viewer}; };
    host.assistant_run_active = assistant_run_active;
    host.config_dir = [dir = data_dir.path()]() -> Result<std::filesystem::path> { return dir; };
    return host;
  }

  core::runtime::TaskHandle<AgentRunResult> start(std::string request = "Do the task") {
    return runtime.spawn(run_agent(host(), std::move(request), config, registry, context, cancel));
  }

  AgentRunResult finish(core::runtime::TaskHandle<AgentRunResult>& task) {
    runtime.drive_until([&] { return task.is_finished(); });
    return std::move(task).join().value();
  }

  AgentRunResult run(std::string request = "Do the task") {
    auto task = start(std::move(request));
    return finish(task);
  }

  std::vector<Value> agent_events() {
    std::lock_guard lock(events_mutex);
    return events;
  }

  // "type" of each event, with the status of a status change ("status_change:thinking").
  std::vector<std::string> event_kinds() {
    std::vector<std::string> kinds;
    for (const Value& event : agent_events()) {
      std::string kind = event.at("type").get<std::string>();
      if (kind == "status_change") kind += ":" + event.at("status").get<std::string>();
      kinds.push_back(std::move(kind));
    }
    return kinds;
  }

  std::vector<Value> events_of(std::string_view type) {
    std::vector<Value> found;
    for (const Value& event : agent_events()) {
      if (event.at("type") == type) found.push_back(event);
    }
    return found;
  }

  AgentRunDetail record(const std::string& run_id) {
    auto read = read_agent_run_sidecar(data_dir.path(), run_id);
    EXPECT_TRUE(read) << (read ? "" : read.error());
    return read ? *read : AgentRunDetail{};
  }

  // The runtime events' names, in order.
  static std::vector<std::string> runtime_event_names(const AgentRunDetail& detail) {
    std::vector<std::string> names;
    for (const auto& event : detail.runtime_events) names.push_back(event.event);
    return names;
  }

  std::vector<Value> request_bodies() {
    std::vector<Value> bodies;
    for (const auto& request : model.requests()) bodies.push_back(json::parse(request.body).value());
    return bodies;
  }

  core::runtime::Runtime runtime{{.worker_threads = 0, .virtual_time = true}};
  test::HttpTestServer model;
  test::TempDir data_dir;
  core::EventBus bus;
  std::mutex events_mutex;
  std::vector<Value> events;
  AgentRunConfig config;
  std::shared_ptr<ToolRegistry> registry = std::make_shared<ToolRegistry>();
  std::shared_ptr<ToolContext> context = std::make_shared<ToolContext>();
  std::shared_ptr<core::runtime::AwaitableFlag> cancel = std::make_shared<core::runtime::AwaitableFlag>();
  std::shared_ptr<std::atomic<bool>> assistant_run_active = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<ToolLog> tool_log = std::make_shared<ToolLog>();
  bool trace_viewer = true;
};

}  // namespace orvane::agent::runner_test
