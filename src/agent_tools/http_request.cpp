/*
 * Carries out one HTTP request asked for by a model and turns the answer into a text result with a
 * preview, a title and the status as data. Two entry paths lead into run_http_request_tool: the
 * agent path first asks for consent to what would leave the machine and uses the shared client,
 * while the chat path screens the arguments for credentials, requires approval and uses a client
 * of its own that follows no redirects. The shared part validates everything before sending, reads
 * the body up to a cap, marks the run if this machine served the answer, and then shapes the text.
 */
#include "agent_tools/http_request.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <utility>

#include "agent/destructive_approval.h"
#include "agent/outbound_consent.h"
#include "agent/outside_content.h"
#include "agent/secret_filters.h"
#include "agent/tool_titles.h"
#include "agent_tools/tool_declarations.h"
#include "agent/web/url_policy.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "json/read_write.h"
#include "net/http_client_set.h"
#include "net/url_parts.h"

namespace orvane::agent {

namespace http_request {

constexpr std::string_view kUserAgent = "Orvane-Agent/1.0";
// Counts the lines of the whole output, whose first three are the request line, the status line
// and a blank one, so up to 12 lines of the body show.
constexpr std::size_t kPreviewLines = 15;
constexpr std::size_t kTitleUrlBytes = 40;
constexpr std::array<std::string_view, 4> kMethods = {"GET", "POST", "PUT", "DELETE"};

// Changes a to z only, whatever the locale: "post" becomes "POST", and other bytes stay as they
// are.
std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// A value holding anything but tab and printable ASCII counts as none.
std::string printable_content_type(const net::HttpHeaders& headers) {
  const auto value = net::find_header(headers, "Content-Type");
  if (!value) return {};
  // Bytes from 0x80 up fail on either kind of char: where it is signed they are negative and so
  // below the space, where it is unsigned they lie above '~'.
  for (const char c : *value)
    if (c != '\t' && (c < ' ' || c > '~')) return {};
  return *value;
}

// The first lines of `output`: a final "\n" makes no empty last line, and
// one "\r" at the end of a line goes with it.
std::string preview_of(std::string_view output) {
  std::string preview;
  std::size_t lines = 0;
  // "a\r\n\nb\n" gives "a\n\nb": the blank middle line is kept, and after "b" nothing is left, so
  // the loop ends without adding an empty line.
  while (!output.empty() && lines < kPreviewLines) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The separator depends on the line count and not on whether the preview is still empty, so a
    // leading blank line survives.
    if (lines++ > 0) preview += '\n';
    preview += line;
  }
  return preview;
}

// `truncated` tells a body that was cut from one that merely ends at the cap.
struct ReadBody {
  std::string bytes;
  bool truncated = false;
};

// At most the kept bytes; the rest of the body is never read (dropping the
// stream ends the transfer).
boost::asio::awaitable<std::expected<ReadBody, std::string>> read_capped_body(net::HttpBodyStream& stream) {
  ReadBody body;
  // Room for the whole cap is taken at once, so the appends below never reallocate.
  body.bytes.reserve(kHttpResponseMaxBodyBytes);
  while (true) {
    auto chunk = co_await stream.next_chunk();
    // A failure midway discards what was read so far; no partial body is passed on as a result.
    if (!chunk) co_return std::unexpected("Failed to read response body: " + chunk.error().message());
    if (!*chunk) co_return body;
    // A full buffer alone is not a cut. A body of exactly the cap's size gets here once more,
    // receives the end of the stream above and returns untruncated; only a further chunk proves
    // that there was more.
    if (body.bytes.size() == kHttpResponseMaxBodyBytes) {
      body.truncated = true;
      co_return body;
    }
    const std::size_t room = kHttpResponseMaxBodyBytes - body.bytes.size();
    // `room` is at least 1 here, because a full buffer returned above. With 10 bytes of room and a
    // chunk of 30, the first 10 are kept and the rest is dropped.
    if ((*chunk)->size() > room) {
      body.bytes.append(**chunk, 0, room);
      body.truncated = true;
      co_return body;
    }
    body.bytes += **chunk;
  }
}

ToolResult shape_response(const std::string& method, const std::string& url, unsigned status,
                          const std::string& content_type, ReadBody body) {
  // A cut at the cap can fall inside a multi-byte character, so the bytes are converted before
  // anything treats them as text.
  std::string text = core::lossy_utf8(body.bytes);
  // The note goes in before the JSON step, so a cut body is parsed together with it and not as if
  // it were whole.
  if (body.truncated) text += fmt::format("\n\n(Response truncated at {} bytes)", kHttpResponseMaxBodyBytes);
  // A substring test, so "application/problem+json" and a type with a charset match too. A body
  // that does not parse stays as it was received.
  if (content_type.find("json") != std::string::npos) {
    if (auto parsed = json::parse(text)) text = json::write_pretty(*parsed);
  }
  std::string_view reason = net::reason_phrase(status);
  if (reason.empty()) reason = "Unknown";
  ToolResult result;
  result.output = fmt::format("HTTP {} {}\nStatus: {} {}\n\n{}", method, url, status, reason, text);
  result.preview = preview_of(result.output);
  result.title = fmt::format("{} {} \u2192 {}", method, cut_title_value(url, kTitleUrlBytes, TitleCut::bytes), status);
  result.data = json::Value{{"status", status}};
  result.truncated = body.truncated;
  return result;
}

// Returns the first matching name as the model wrote it, for the refusal text. Values are not
// looked at. The words match anywhere in the name, so "Proxy-Authorization" and "X-Auth-Token"
// hit, and so does "Author".
std::optional<std::string> secret_header(const json::Value& headers) {
  static constexpr std::array<std::string_view, 6> kWords = {"auth", "token", "secret", "cookie", "api-key", "apikey"};
  for (const auto& [key, value] : headers.items()) {
    const std::string name = core::ascii_lower(core::trim_white_space(key));
    const bool secret = name == "private-key" || std::any_of(kWords.begin(), kWords.end(), [&](std::string_view word) {
                          return name.find(word) != std::string::npos;
                        });
    if (secret) return key;
  }
  return std::nullopt;
}

std::optional<std::string> secret_query_name(const std::string& url) {
  const auto query = net::url_query(url);
  // Both a URL whose query cannot be taken and one without a query leave nothing to judge here;
  // run_http_request_tool validates the address itself later.
  if (!query || !*query) return std::nullopt;
  // Names are judged after decoding, so a percent-encoded spelling is compared in its plain form.
  for (const auto& [name, value] : net::form_urldecode(**query))
    if (is_sensitive_field_name(name)) return name;
  return std::nullopt;
}

bool body_carries_credential(const std::string& body) {
  // A body that parses as JSON is judged by its keys alone; the word list below serves form and
  // plain-text bodies, such as "user=a&password=b".
  if (auto parsed = json::parse(body)) return json_has_sensitive_key(*parsed);
  static constexpr std::array<std::string_view, 10> kWords = {
      "bearer ", "authorization:", "password=", "passwd=", "api_key=", "apikey=", "access_token=", "refresh_token=",
      "client_secret=", "cookie="};
  const std::string lower = core::ascii_lower(body);
  return std::any_of(kWords.begin(), kWords.end(), [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

// Why the chat refuses these arguments, if it does.
std::optional<std::string> chat_screening_refusal(const json::Value& arguments) {
  // Headers, address and body are checked in this order and the first hit decides. The refusals
  // name the header or parameter but never repeat its value.
  if (const json::Value* headers = json::find_member(arguments, "headers"); headers && headers->is_object()) {
    if (auto key = secret_header(*headers)) {
      return "Secret-bearing HTTP header '" + *key +
             "' is blocked in Chat because tool arguments are persisted. Use a dedicated credential reference "
             "integration instead.";
    }
  }
  if (const std::string* url = json::find_string(arguments, "url")) {
    if (auto name = secret_query_name(*url)) {
      return "Secret-bearing URL query parameter '" + *name +
             "' is blocked in Chat. Use a dedicated credential reference integration instead.";
    }
  }
  if (const std::string* body = json::find_string(arguments, "body"); body && body_carries_credential(*body)) {
    return std::string(
        "The HTTP request body appears to contain a credential and is blocked in Chat. Use a dedicated credential "
        "reference integration instead.");
  }
  return std::nullopt;
}

// What the request sends: its method, address, body and the headers the model set.
Outbound outbound_of(const json::Value& arguments, const std::string& url) {
  // Must follow the same rules as the request built in run_http_request_tool (default GET, which
  // methods carry a body, string headers only), because consent and the judgement of redirects
  // rest on this description.
  const std::string* method = json::find_string(arguments, "method");
  const std::string* body = json::find_string(arguments, "body");
  Outbound outbound{.tool = "http_request",
                    .method = method ? ascii_upper(*method) : std::string("GET"),
                    .address = url,
                    .body = {},
                    .headers = {}};
  // Only a POST or a PUT sends its body.
  if (body && (outbound.method == "POST" || outbound.method == "PUT")) outbound.body = *body;
  if (const json::Value* headers = json::find_member(arguments, "headers"); headers && headers->is_object()) {
    for (const auto& [name, value] : headers->items())
      if (value.is_string()) outbound.headers.emplace_back(name, value.get<std::string>());
  }
  return outbound;
}

}  // namespace http_request

// Null or a non-object counts as no headers. Letter case is ignored, as header names are
// case-insensitive, so "content-type" also keeps the default from being added.
bool headers_have_content_type(const json::Value* headers) {
  if (headers == nullptr || !headers->is_object()) return false;
  for (const auto& [key, value] : headers->items())
    if (core::ascii_lower(key) == "content-type") return true;
  return false;
}

// Builds a new client on each call, so it takes the proxy mode in force at that moment. A proxy
// setup that fails is returned as an error; there is no fallback to a client without it.
Result<std::shared_ptr<net::HttpClient>> build_restricted_http_client() {
  net::HttpClientOptions options = net::base_http_client_builder();
  options.max_redirects = 0;
  auto configured = net::apply_proxy_to_client_builder(std::move(options), net::ClientRole::system,
                                                       net::http_clients().current_proxy_mode());
  if (!configured) return fail(configured.error());
  return net::HttpClient::build(std::move(*configured));
}

ToolExecution run_http_request_tool(json::Value arguments, std::shared_ptr<ToolContext> context, bool use_shared_client,
                                    CheckedWebRequestOptions options) {
  using namespace http_request;
  // `url`, `body` and `headers` point into `arguments`, which the coroutine frame owns. It must
  // not be moved from or changed while they are in use, across the awaits too.
  const std::string* url = json::find_string(arguments, "url");
  if (url == nullptr) co_return std::unexpected("Missing required parameter: url");
  const std::string* method_argument = json::find_string(arguments, "method");
  const std::string method = method_argument ? ascii_upper(*method_argument) : std::string("GET");
  const json::Value* headers = json::find_member(arguments, "headers");
  if (headers && !headers->is_object()) headers = nullptr;
  const std::string* body = json::find_string(arguments, "body");

  // `accepted` is the address that is sent and judged; `*url` stays the model's own spelling and
  // is used for the result's text.
  auto accepted = validate_http_tool_url(*url);
  if (!accepted) co_return std::unexpected(accepted.error());
  // The limit holds for every method, even for a GET or DELETE, whose body is not sent.
  if (body && body->size() > kHttpRequestMaxBodyBytes) {
    co_return std::unexpected(
        fmt::format("Request body too large: {} bytes (max {} bytes)", body->size(), kHttpRequestMaxBodyBytes));
  }
  std::shared_ptr<net::HttpClient> client;
  if (use_shared_client) {
    client = net::http_clients().system_http_client();
  } else {
    auto restricted = build_restricted_http_client();
    if (!restricted) co_return std::unexpected("Failed to build restricted HTTP client: " + restricted.error());
    client = std::move(*restricted);
    // Overrides the caller's option, so that neither the client nor the checked sending is set to
    // follow a redirect.
    options.max_redirects = 0;
  }
  if (std::find(kMethods.begin(), kMethods.end(), method) == kMethods.end()) {
    co_return std::unexpected("Unsupported HTTP method: " + method);
  }

  net::HttpRequest request{.method = method, .url = *accepted};
  request.headers.push_back({"User-Agent", std::string(kUserAgent)});
  if (headers) {
    for (const auto& [name, value] : headers->items())
      if (value.is_string()) request.headers.push_back({name, value.get<std::string>()});
  }
  // A body given with GET or DELETE is dropped without an error. Without a Content-Type from the
  // model, the body goes out as JSON.
  if (body && (method == "POST" || method == "PUT")) {
    if (!headers_have_content_type(headers)) request.headers.push_back({"Content-Type", "application/json"});
    request.body = *body;
  }

  // Copied now because `options` is moved into the send below, while the resolver is needed again
  // after the body is read.
  HostResolver resolver = options.resolver;
  // Shared with the redirect hook and read again after the transfer. It starts as the accepted
  // address, which therefore is the one checked when no redirect takes place.
  auto answered = std::make_shared<std::string>(*accepted);
  options.before_redirect = judge_redirects(context, outbound_of(arguments, *accepted), answered);
  auto stream = co_await send_checked_web_request(client, std::move(request), std::move(options));
  if (!stream) {
    // A refusal already carries its full text and is passed on unchanged; other failures get a
    // prefix.
    if (stream.error().kind == WebRequestFailure::Kind::refused) co_return std::unexpected(stream.error().text);
    co_return std::unexpected("HTTP request failed: " + stream.error().text);
  }
  // Any status counts as an answer: a 404 or 500 gives a normal result that shows the code, not a
  // tool error.
  const unsigned status = stream->head().status;
  const std::string content_type = printable_content_type(stream->head().headers);
  auto read = co_await read_capped_body(*stream);
  if (!read) co_return std::unexpected(read.error());
  // What a local service served marks the run, also when a redirect led there.
  auto local = [answered, resolver = std::move(resolver)] { return resolves_to_this_machine(*answered, resolver); };
  // Name resolution can block, so it runs on the blocking pool. It is awaited before the result is
  // returned, so the mark is set by the time the caller has the content.
  if (co_await core::runtime::spawn_blocking(std::move(local))) note_outside_content(*context);
  co_return shape_response(method, *url, status, content_type, std::move(*read));
}

ToolExecution run_chat_http_request(json::Value arguments, std::shared_ptr<ToolContext> context,
                                    CheckedWebRequestOptions options) {
  // Screening comes before approval, so the user is not asked about arguments that are refused
  // anyway, and an approval cannot override the screening.
  if (auto refusal = http_request::chat_screening_refusal(arguments)) co_return std::unexpected(std::move(*refusal));
  if (auto approved = require_destructive_approval(context->approval_store, "http_request", arguments); !approved) {
    co_return std::unexpected(approved.error());
  }
  co_return co_await run_http_request_tool(std::move(arguments), std::move(context), false, std::move(options));
}

std::shared_ptr<const AgentTool> make_http_request_tool() { return make_http_request_tool(CheckedWebRequestOptions{}); }

ToolExecution run_agent_http_request(json::Value arguments, std::shared_ptr<ToolContext> context,
                                     CheckedWebRequestOptions options) {
  // Without a url there is nothing to consent to; run_http_request_tool then reports the missing
  // parameter and sends nothing.
  if (const std::string* url = json::find_string(arguments, "url")) {
    Outbound outbound = http_request::outbound_of(arguments, *url);
    // Consent still needs the arguments whole, so they are moved only into the call after it.
    auto consented = co_await consent_to_outbound(*context, arguments, std::move(outbound));
    if (!consented) co_return std::unexpected(std::move(consented.error()));
  }
  co_return co_await run_http_request_tool(std::move(arguments), std::move(context), true, std::move(options));
}

std::shared_ptr<const AgentTool> make_http_request_tool(CheckedWebRequestOptions options) {
  return make_declared_tool(http_request_tool_definition(ToolForm::agent),
                            [options = std::move(options)](json::Value arguments, std::shared_ptr<ToolContext> context) {
                              // The lambda is not mutable, so its captured options are const and
                              // each call gets a copy. The redirect hook that one call sets
                              // therefore never reaches the next.
                              return run_agent_http_request(std::move(arguments), std::move(context), options);
                            });
}

std::shared_ptr<const AgentTool> make_chat_http_request_tool() {
  return make_chat_http_request_tool(CheckedWebRequestOptions{});
}

std::shared_ptr<const AgentTool> make_chat_http_request_tool(CheckedWebRequestOptions options) {
  // The chat declaration goes with the run function that screens and asks for approval; pairing it
  // with the agent's would skip both steps.
  return make_declared_tool(http_request_tool_definition(ToolForm::chat),
                            [options = std::move(options)](json::Value arguments, std::shared_ptr<ToolContext> context) {
                              return run_chat_http_request(std::move(arguments), std::move(context), options);
                            });
}

}  // namespace orvane::agent
