#pragma once
// read_file's web pages: a GET through the application's system client
// under the agent's URL policy (every hop's addresses checked and pinned),
// at most 5 MiB of body read and the rest dropped, decoded as browsers
// decode pages and turned into plain text. Not paged.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "agent_tools/agent_tool.h"
#include "agent/web/checked_web_request.h"
#include "net/http_client.h"

namespace orvane::agent {

inline constexpr std::size_t kWebPageMaxBytes = 5'242'880;

struct WebPageFetchOptions {
  CheckedWebRequestOptions request{};  // name look-up, redirect hops, the 30 s limit
  // The client the request goes through: the application's system client (its proxy mode).
  std::function<std::shared_ptr<net::HttpClient>()> client{};
};

// Title the address as given, the text as output, its first 20 lines as
// preview, {"status": code} as data.
ToolExecution fetch_web_page(std::string url, WebPageFetchOptions options);

}  // namespace orvane::agent
