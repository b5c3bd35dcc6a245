/*
 * Picks the reader for one resolved read_file target and hands it the services and run state it
 * needs. The callback from make_virtual_resource_reader keeps one set of services and copies it
 * into each read_target call, so a branch may move members out of its copy without affecting later
 * reads. Work that can block, such as listing devices or looking up a host name, goes through
 * spawn_blocking. app_read_file_factory joins this reader with the skill list and the history text
 * to make the tool.
 */
#include "agent_resources/virtual_resources.h"

#include <fmt/format.h>

#include <memory>
#include <utility>
#include <variant>

#include "agent/outbound_consent.h"
#include "agent/outside_content.h"
#include "agent/tool_context.h"
#include "agent_records/log_target.h"
#include "core/runtime/blocking.h"
#include "history/live_store.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "skills/storage/skills_store.h"

namespace orvane::agent {

namespace virtual_resources {

ToolOutcome outcome(Result<ToolResult> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return std::move(*result);
}

// Every run the application starts carries its state; a context without it is a wiring fault.
const state::AppState* app_state_of(const ToolContext& context, std::string_view target) {
  // Only logs the missing state; the null returned below is what the caller turns into the error
  // text. The pointer is borrowed from the context, so it must not outlive it.
  if (!context.app_state) log::error(kLogTarget, "[Agent] read_file {} without the application state", target);
  return context.app_state.get();
}

ToolExecution read_target(VirtualResourceServices services, AgentPathTarget target, std::shared_ptr<ToolContext> context) {
  constexpr std::string_view kNoState = "Application state is not available";
  if (std::holds_alternative<ScreenshotTarget>(target)) {
    co_return co_await read_screenshot_resource(std::move(services.screenshot), std::move(context));
  }
  if (std::holds_alternative<BrowserTarget>(target)) co_return read_browser_resource();
  if (const auto* url = std::get_if<UrlTarget>(&target)) {
    if (!services.web_pages.client) services.web_pages.client = [] { return net::http_clients().system_http_client(); };
    // Starts as the requested address and is shared with the redirect judge, so the check after
    // the fetch can look at the page that finally answered.
    auto answered = std::make_shared<std::string>(url->url);
    Outbound sent{.tool = "read_file", .method = "GET", .address = url->url, .body = {}, .headers = {}};
    services.web_pages.request.before_redirect = judge_redirects(context, std::move(sent), answered);
    // Copied before the next line moves web_pages into the fetch; taken afterwards, the resolver
    // could be empty.
    HostResolver resolver = services.web_pages.request.resolver;
    ToolOutcome read = co_await fetch_web_page(url->url, std::move(services.web_pages));
    // A page a local service on this machine served is outside content, also when a redirect led there.
    auto local = [answered, resolver = std::move(resolver)] { return resolves_to_this_machine(*answered, resolver); };
    // A failed read skips the look-up, since no page text reaches the model. The note is made
    // before the result is returned, so it already stands when the text is used.
    if (read && co_await core::runtime::spawn_blocking(std::move(local))) note_outside_content(*context);
    co_return read;
  }
  if (std::holds_alternative<ConfigTarget>(target)) {
    const auto* state = app_state_of(*context, "config");
    if (state == nullptr) co_return std::unexpected(std::string(kNoState));
    co_return outcome(read_config_resource(*state));
  }
  if (std::holds_alternative<StatusTarget>(target)) {
    const auto* state = app_state_of(*context, "status");
    if (state == nullptr) co_return std::unexpected(std::string(kNoState));
    co_return read_status_resource(*state, services.recording_status ? services.recording_status() : "idle");
  }
  if (std::holds_alternative<DevicesTarget>(target)) {
    // A shared pointer, unlike the raw one in the branches above, because the listing runs on a
    // blocking thread and must keep the state alive itself.
    const auto state = context->app_state;
    if (app_state_of(*context, "devices") == nullptr) co_return std::unexpected(std::string(kNoState));
    auto listing = [state, lister = std::move(services.list_input_devices)] { return read_devices_resource(*state, lister); };
    co_return outcome(co_await core::runtime::spawn_blocking(std::move(listing)));
  }
  // The resolver refuses "notification" for reading and the file targets never come here.
  log::error(kLogTarget, "[Agent] read_file handed a target without a reader (kind {})", target.index());
  co_return std::unexpected(std::string("Cannot read this path"));
}

// Gives an error when the history can't be read, no value when live.stored is false, and otherwise
// the text, which is taken inside the callback while the live history is at hand.
Result<std::optional<std::string>> history_store_text(const std::filesystem::path& data_dir) {
  std::optional<std::string> text;
  auto read = history::read_history(data_dir, [&text](const history::LiveHistory& live) {
    if (live.stored) text = live.records.file_text().text;
  });
  if (!read) return fail(std::move(read.error()));
  return text;
}

}  // namespace virtual_resources

VirtualResourceReader make_virtual_resource_reader(VirtualResourceServices services) {
  // The ReadWindow stays unnamed because no reader here takes one: these targets are not paged.
  return [services = std::move(services)](AgentPathTarget target, ReadWindow, std::shared_ptr<ToolContext> context) {
    return virtual_resources::read_target(services, std::move(target), std::move(context));
  };
}

ToolFactory app_read_file_factory(VirtualResourceServices services) {
  return [services = std::move(services)] {
    // The factory can be called repeatedly, so each tool gets its own copy of the services.
    return make_read_file_tool({.virtual_resources = make_virtual_resource_reader(services),
                                .list_skills = skills::list_skills,
                                .read_transcription_store = virtual_resources::history_store_text});
  };
}

}  // namespace orvane::agent
