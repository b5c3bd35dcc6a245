/*
 * Opens a URL in the browser behind a gate that depends on the form: one form asks for outbound
 * consent, the other requires approval of the exact call. Both gates come first and then hand the
 * same arguments to one shared routine, which applies the URL policy and calls the context's
 * opener. A refusal at the gate ends the call before that routine starts.
 */
#include "agent_tools/open_url.h"

#include "agent/destructive_approval.h"
#include "agent/outbound_consent.h"
#include "agent/tool_titles.h"
#include "agent_tools/blocking_step.h"
#include "agent/web/url_policy.h"
#include "platform/opener.h"

namespace orvane::agent {

namespace open_url {

constexpr const char* kAgentDescription =
    "Open a URL in the system's default browser. Only HTTPS URLs are allowed (HTTP permitted for localhost only). "
    "Private/internal IPs are blocked for security.";
constexpr const char* kChatDescription =
    "Open a URL in the system browser through an exact, one-shot runtime approval panel inside the current tool "
    "call. Do not ask for confirmation in chat first. The full URL is shown to the user before execution. HTTPS is "
    "required except for localhost.";

}  // namespace open_url

ToolDefinition open_url_tool_definition(ToolForm form) {
  return {"open_url", form == ToolForm::chat ? open_url::kChatDescription : open_url::kAgentDescription,
          schema_object({{"url", schema_string("URL to open in the default browser (HTTPS only)")}}, {"url"})};
}

namespace open_url {

// Shared last stage of both forms. It asks the user nothing itself, so a new caller must pass its
// own gate first.
ToolExecution open_in_browser(json::Value arguments, std::shared_ptr<ToolContext> context) {
  const std::string* argument = json::find_string(arguments, "url");
  if (argument == nullptr) co_return std::unexpected("Missing required parameter: url");
  const std::string url = *argument;
  // The policy check sits here rather than in the callers, so neither form can reach the opener
  // without it.
  if (auto allowed = validate_http_tool_url(url); !allowed) co_return std::unexpected(allowed.error());
  std::shared_ptr<platform::Opener> opener = context->opener;
  if (!opener) co_return std::unexpected("Failed to open URL: no system opener in this run");
  // Starting the browser's launcher is a process start: off the runtime's workers.
  auto launch = [opener, url] { return opener->open_url(url); };
  auto opened = co_await run_blocking_step(std::move(launch), "open_url");
  // The outer result says whether the blocking step ran, the inner one whether the opener managed
  // to open the URL.
  if (!opened) co_return std::unexpected(opened.error());
  if (!*opened) co_return std::unexpected("Failed to open URL: " + opened->error());
  // Title and preview shorten the URL, to limits of 60 and 50 counted in bytes; the output keeps
  // it whole.
  co_return ToolResult{.title = "open_url: " + cut_title_value(url, 60, TitleCut::bytes),
                       .output = "Opened in browser: " + url,
                       .preview = "Opened: " + cut_title_value(url, 50, TitleCut::bytes)};
}

}  // namespace open_url

ToolExecution run_open_url(json::Value arguments, std::shared_ptr<ToolContext> context) {
  // Without a URL there is nothing to consent to, so the call goes straight on and the shared
  // routine reports the missing parameter.
  if (const std::string* url = json::find_string(arguments, "url")) {
    Outbound outbound{.tool = "open_url", .method = {}, .address = *url, .body = {}, .headers = {}};
    auto consented = co_await consent_to_outbound(*context, arguments, std::move(outbound));
    if (!consented) co_return std::unexpected(std::move(consented.error()));
  }
  co_return co_await open_url::open_in_browser(std::move(arguments), std::move(context));
}

ToolExecution run_open_url_chat(json::Value arguments, std::shared_ptr<ToolContext> context) {
  // The approval is tied to these arguments, so they are passed on unchanged and moved only after
  // it succeeds.
  if (auto approved = require_destructive_approval(context->approval_store, "open_url", arguments); !approved) {
    co_return std::unexpected(approved.error());
  }
  co_return co_await open_url::open_in_browser(std::move(arguments), std::move(context));
}

std::shared_ptr<const AgentTool> make_open_url_tool() {
  return make_declared_tool(open_url_tool_definition(ToolForm::agent), run_open_url);
}

// Definition and run function must be of the same form: the chat text promises an approval panel,
// which only the chat function requires.
std::shared_ptr<const AgentTool> make_chat_open_url_tool() {
  return make_declared_tool(open_url_tool_definition(ToolForm::chat), run_open_url_chat);
}

}  // namespace orvane::agent
