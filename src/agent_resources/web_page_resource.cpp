/*
 * Fetches one web page and turns it into plain text for the model. The address is checked first,
 * then the request is sent, the status is judged, the body is gathered up to the cap, and only
 * then is it decoded and converted. Each step that fails ends the fetch with an error text, so a
 * partly read page is never returned after a read error.
 */
#include "agent_resources/web_page_resource.h"

#include <fmt/format.h>

#include <utility>

#include "agent_resources/app_resources.h"
#include "agent/web/html_to_text.h"
#include "agent/web/url_policy.h"
#include "net/web_encoding.h"

namespace orvane::agent {

namespace web_page_resource {

std::string status_text(unsigned status) {
  const std::string_view reason = net::reason_phrase(status);
  return reason.empty() ? std::to_string(status) : fmt::format("{} {}", status, reason);
}

}  // namespace web_page_resource

ToolExecution fetch_web_page(std::string url, WebPageFetchOptions options) {
  auto allowed = validate_http_tool_url(url);
  if (!allowed) co_return std::unexpected(std::move(allowed.error()));
  if (!options.client) co_return std::unexpected(std::string("Failed to fetch URL: no HTTP client"));
  net::HttpRequest request{.method = "GET", .url = url, .headers = {{"User-Agent", "Orvane-Agent/1.0"}}};
  auto sent = co_await send_checked_web_request(options.client(), std::move(request), std::move(options.request));
  if (!sent) {
    // A refusal passes on its own text unchanged; other failures get the fetch prefix.
    if (sent.error().kind == WebRequestFailure::Kind::refused) co_return std::unexpected(std::move(sent.error().text));
    co_return std::unexpected(fmt::format("Failed to fetch URL: {}", sent.error().text));
  }
  net::HttpBodyStream& stream = *sent;
  const unsigned status = stream.head().status;
  // A redirect status that is still there at this point counts as a failure too, as does any other
  // code outside 200 to 299.
  if (status < 200 || status > 299) {
    co_return std::unexpected(fmt::format("HTTP {} for URL: {}", web_page_resource::status_text(status), url));
  }
  const auto content_type = net::find_header(stream.head().headers, "Content-Type");
  std::string body;
  // A page past the cap is cut there and the transfer dropped: the model gets what fits.
  while (body.size() < kWebPageMaxBytes) {
    auto chunk = co_await stream.next_chunk();
    if (!chunk) co_return std::unexpected(fmt::format("Failed to read response body: {}", chunk.error().message()));
    if (!*chunk) break;
    // With 5,242,000 bytes held and a chunk of 4,096, only 880 are appended; the size then equals
    // the cap and the loop ends.
    body.append(**chunk, 0, kWebPageMaxBytes - body.size());
  }
  // Decoding waits for the whole body because a multi-byte character may be split between two
  // chunks.
  std::string text = html_to_text(net::decode_web_page_text(body, content_type));
  // Must come before the return, which moves the text away.
  std::string preview = first_lines_preview(text);
  co_return ToolResult{.title = std::move(url), .output = std::move(text), .preview = std::move(preview), .data = json::Value{{"status", status}}};
}

}  // namespace orvane::agent
