#pragma once
// A data folder of its own (home/cfg/Orvane, the memory and skills stores
// pointed at it) for the tools that change files: read_file, write_file,
// edit_file and delete_file in one registry, voice and chat runs, and the
// events the front end would receive.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "agent/attachment_fixture.h"
#include "agent/destructive_approval.h"
#include "agent_tools/delete_file.h"
#include "agent_tools/edit_file.h"
#include "agent_tools/read_file.h"
#include "agent_tools/tool_registry.h"
#include "agent_tools/write_file.h"
#include "core/events.h"
#include "core/runtime/runtime.h"
#include "support/fake_event_delivery.h"
#include "support/files.h"

namespace orvane::agent {

struct FileChangeTools : AttachmentFolders {
  FileChangeTools() {
    registry.set_log_enabled(false);
    registry.register_agent_tool(make_read_file_tool({}));
    registry.register_agent_tool(make_write_file_tool());
    registry.register_agent_tool(make_edit_file_tool());
    registry.register_agent_tool(make_delete_file_tool());
    std::filesystem::create_directories(knowledge());
  }

  std::shared_ptr<ToolContext> run() {
    auto context = std::make_shared<ToolContext>();
    context->data_dir = config();
    context->events = &bus;
    return context;
  }
  // A voice-assistant run: the host lock and the spoken command.
  std::shared_ptr<ToolContext> voice_run(std::string command = "把这个文件改一下") {
    auto context = run();
    context->host_access_locked = true;
    context->user_command = std::move(command);
    return context;
  }
  std::shared_ptr<ToolContext> chat_run() {
    auto context = run();
    install_destructive_approval_store(context->approval_store);
    return context;
  }
  ToolOutcome call(std::string_view tool, json::Value arguments, const std::shared_ptr<ToolContext>& context) {
    return *runtime.spawn(registry.execute_registered_tool(std::string(tool), std::move(arguments), context)).join();
  }
  // The tool's error text, or "ok: " and its output.
  std::string outcome(std::string_view tool, json::Value arguments, const std::shared_ptr<ToolContext>& context) {
    auto result = call(tool, std::move(arguments), context);
    return result ? "ok: " + result->output : result.error();
  }
  int events_named(std::string_view name) const {
    int count = 0;
    for (const auto& event : delivery->delivered_to("main")) count += event.event == name;
    return count;
  }

  std::shared_ptr<test::FakeEventDelivery> delivery = std::make_shared<test::FakeEventDelivery>();
  core::EventBus bus{delivery};
  core::runtime::Runtime runtime{{.worker_threads = 1}};
  ToolRegistry registry;
};

}  // namespace orvane::agent
