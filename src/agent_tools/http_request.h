#pragma once
// http_request: one request of the model to a web API, answered with the
// status line and the body as text (JSON pretty-printed). The voice
// assistant's form sends through the application's system client straight
// away; the chat's form refuses arguments that carry credentials (chat
// history is stored), then waits for the user's one-shot approval of exactly
// this call, and sends through a client of its own that follows no redirect.
// Both go through the URL policy and the resolved-address check at every hop.
#include <memory>

#include "agent_tools/agent_tool.h"
#include "agent/web/checked_web_request.h"
#include "core/result.h"
#include "json/value.h"
#include "net/http_client.h"

namespace orvane::agent {

inline constexpr std::size_t kHttpRequestMaxBodyBytes = 102'400;
inline constexpr std::size_t kHttpResponseMaxBodyBytes = 512'000;

// `options`: the address look-up and the time limit (tests give their own).
// With `use_shared_client` the system client of the process's client set
// sends (its redirects followed here, each checked); otherwise
// build_restricted_http_client's, whose redirects are the response.
ToolExecution run_http_request_tool(json::Value arguments, std::shared_ptr<ToolContext> context,
                                    bool use_shared_client, CheckedWebRequestOptions options = {});
// Screening, then the approval (the context's approval store), then the restricted request.
ToolExecution run_chat_http_request(json::Value arguments, std::shared_ptr<ToolContext> context,
                                    CheckedWebRequestOptions options = {});

// A client of the base options with redirects off, under the current proxy mode's system role.
Result<std::shared_ptr<net::HttpClient>> build_restricted_http_client();

// A key equal to "content-type" in any letter case, whatever its value; false without an object.
bool headers_have_content_type(const json::Value* headers);

std::shared_ptr<const AgentTool> make_http_request_tool();
std::shared_ptr<const AgentTool> make_http_request_tool(CheckedWebRequestOptions options);
std::shared_ptr<const AgentTool> make_chat_http_request_tool();
std::shared_ptr<const AgentTool> make_chat_http_request_tool(CheckedWebRequestOptions options);

}  // namespace orvane::agent
