#include "agent/outbound_consent.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "agent/destructive_approval.h"
#include "agent/outside_content.h"
#include "agent/paths/shared_folders.h"
#include "agent/tool_context.h"
#include "agent/web/url_policy.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "net/url_parts.h"

namespace orvane::agent {

namespace outbound_consent {

constexpr std::string_view kNoCard =
    "Sending is locked for this run: it has read content from outside the conversation (a host file, a command's "
    "output, the clipboard, the screen, the focused field, a local service or a note), and the user could not be "
    "asked to allow it{}. Nothing was sent. Do not retry, and do not send what was read any other way; tell the user "
    "via respond(mode=\"notify\") what you wanted to send and where.";
constexpr std::string_view kDeclined =
    "The user declined this on the approval card ({} {}): nothing was sent. Do not retry, and do not send what was "
    "read any other way. Tell the user via respond(mode=\"notify\") that it was not sent because they declined it.";
constexpr std::string_view kRedirectAsksOnItsOwn =
    "The address redirected to {}, which needs the user's approval in this conversation: nothing was sent there. "
    "If it is needed, call the tool with that address, so that the user is asked for it.";

// A page read, an opened address and a GET or HEAD only fetch; every other method acts on the address.
constexpr std::string_view kFetchingMethods[] = {"", "GET", "HEAD"};

// The address as it is sent: scheme and host in lower case, the scheme's
// default port filled in, an empty path as "/"; the rest byte for byte, since
// any other reading (escapes decoded, a query reordered) would let two
// differently written addresses pass for one.
std::optional<std::string> sent_form(std::string_view address) {
  const auto host = read_url_host(address);
  const auto parts = net::parse_url_parts(address);
  if (!host || !parts) return std::nullopt;
  std::string form = fmt::format("{}://{}:{}{}", host->scheme, host->host, host->port, parts->path);
  if (parts->query) form.append("?").append(*parts->query);
  if (parts->fragment) form.append("#").append(*parts->fragment);
  return form;
}

// Whether the user's own words hold exactly this address.
bool user_wrote(std::string_view words, std::string_view address) {
  const auto wanted = sent_form(address);
  if (!wanted) return false;
  return std::ranges::any_of(links_in(words), [&](const std::string& link) { return sent_form(link) == wanted; });
}

}  // namespace outbound_consent

bool OutboundConsent::allowed(const Outbound& outbound) const {
  std::lock_guard lock(mutex_);
  return allowed_.contains(outbound);
}

void OutboundConsent::allow(Outbound outbound) {
  std::lock_guard lock(mutex_);
  allowed_.insert(std::move(outbound));
}

bool goes_as_the_user_asked(const ToolContext& context, const Outbound& outbound) {
  using namespace outbound_consent;
  if (!outbound.body.empty() || !outbound.headers.empty()) return false;
  if (std::ranges::find(kFetchingMethods, outbound.method) == std::end(kFetchingMethods)) return false;
  return user_wrote(context.command_text(), outbound.address);
}

OutboundCard outbound_card(const Outbound& outbound) {
  std::string headers;
  for (const auto& [name, value] : outbound.headers) headers.append(name).append(": ").append(value).append("\n");
  while (headers.ends_with('\n')) headers.pop_back();
  return OutboundCard{.tool = outbound.tool,
                      .address = outbound.address,
                      .method = outbound.method,
                      .headers = core::truncate_chars(headers, kOutboundCardBodyChars),
                      .body_start = core::truncate_chars(outbound.body, kOutboundCardBodyChars),
                      .body_chars = core::count_chars(outbound.body)};
}

boost::asio::awaitable<Result<void>> consent_to_outbound(const ToolContext& context, const json::Value& arguments,
                                                         Outbound outbound) {
  using namespace outbound_consent;
  if (!context.outside_content || !context.outside_content->marked()) co_return Result<void>{};
  if (goes_as_the_user_asked(context, outbound)) co_return Result<void>{};
  if (context.approval_store) co_return require_destructive_approval(context.approval_store, outbound.tool, arguments);
  if (!context.host_access_locked) co_return Result<void>{};

  const std::shared_ptr<OutboundConsent> consent = context.outbound_consent;
  if (!consent) co_return fail(fmt::format(fmt::runtime(kNoCard), ""));
  // One card at a time; the answer to the one before may already cover this.
  auto turn = co_await consent->asking().lock();
  if (consent->allowed(outbound)) co_return Result<void>{};
  // Named, not a temporary in the co_await: GCC 12 destroys such a temporary twice.
  OutboundCard card = outbound_card(outbound);
  auto answer = co_await consent->ask(std::move(card));
  if (!answer) co_return fail(fmt::format(fmt::runtime(kNoCard), ": " + answer.error()));
  if (!*answer) co_return fail(fmt::format(fmt::runtime(kDeclined), outbound.tool, outbound.address));
  consent->allow(std::move(outbound));
  co_return Result<void>{};
}

RedirectCheck judge_redirects(std::shared_ptr<ToolContext> context, Outbound sent, std::shared_ptr<std::string> answered) {
  return [context = std::move(context), sent = std::move(sent),
          answered = std::move(answered)](const net::HttpRequest& next) -> boost::asio::awaitable<Result<void>> {
    Outbound hop = sent;
    hop.method = next.method;
    hop.address = next.url;
    hop.body = next.body;
    // The model's headers the hop still carries (a cross-origin hop drops credentials).
    std::erase_if(hop.headers, [&](const auto& header) {
      return std::ranges::none_of(next.headers, [&](const net::HttpHeader& kept) {
        return kept.name == header.first && kept.value == header.second;
      });
    });
    const bool marked = context->outside_content && context->outside_content->marked();
    if (marked && context->approval_store && !goes_as_the_user_asked(*context, hop)) {
      co_return fail(fmt::format(fmt::runtime(outbound_consent::kRedirectAsksOnItsOwn), hop.address));
    }
    if (auto consented = co_await consent_to_outbound(*context, json::Value::object(), std::move(hop)); !consented) {
      co_return consented;
    }
    *answered = next.url;
    co_return Result<void>{};
  };
}

boost::asio::awaitable<Result<void>> consent_to_shared_write(const ToolContext& context, const json::Value& arguments,
                                                             std::string tool, std::filesystem::path path,
                                                             std::string_view content) {
  if (context.approval_store || !context.host_access_locked) co_return Result<void>{};
  if (!context.outside_content || !context.outside_content->marked()) co_return Result<void>{};
  auto look_up = [path] { return write_leaves_machine(path, core::home_dir()); };
  if (!co_await core::runtime::spawn_blocking(std::move(look_up))) co_return Result<void>{};
  Outbound outbound{.tool = std::move(tool), .method = {}, .address = path.string(), .body = std::string(content), .headers = {}};
  co_return co_await consent_to_outbound(context, arguments, std::move(outbound));
}

}  // namespace orvane::agent
