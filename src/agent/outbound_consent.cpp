#include "agent/outbound_consent.h"

#include <fmt/format.h>

#include <array>

#include "agent/destructive_approval.h"
#include "agent/paths/agent_paths.h"
#include "agent/paths/shared_folders.h"
#include "agent/tool_context.h"
#include "agent/web/url_policy.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/text.h"

namespace orvane::agent {

namespace outbound_consent {

constexpr std::array<std::string_view, 12> kWebRequestTerms = {"请求", "接口", "上传", "网址", "网页", "网站",
                                                               "链接", "发送到", "发到", "提交到", "推送到", "回调"};
constexpr std::array<std::string_view, 14> kWebRequestWords = {"request", "requests", "post",    "upload", "api",
                                                               "webhook", "endpoint", "http",    "https",  "url",
                                                               "website", "web",      "link",    "fetch"};

constexpr std::string_view kNoCard =
    "Sending is locked for this run: it has read content from outside the conversation (a host file, a command's "
    "output, the clipboard, the screen, the focused field, a local service or a note), and the user could not be "
    "asked to allow it{}. Nothing was sent. Do not retry, and do not send what was read any other way; tell the user "
    "via respond(mode=\"notify\") what you wanted to send and where.";
constexpr std::string_view kDeclined =
    "The user declined this on the approval card ({} {}): nothing was sent. Do not retry, and do not send what was "
    "read any other way. Tell the user via respond(mode=\"notify\") that it was not sent because they declined it.";

std::string origin_of(const std::string& url) {
  const auto host = read_url_host(url);
  return host ? fmt::format("{}://{}:{}", host->scheme, host->host, host->port) : url;
}

}  // namespace outbound_consent

bool OutboundConsent::allowed(const std::string& place) const {
  std::lock_guard lock(mutex_);
  return allowed_.contains(place);
}

void OutboundConsent::allow(std::string place) {
  std::lock_guard lock(mutex_);
  allowed_.insert(std::move(place));
}

OutboundCard outbound_card(const Outbound& outbound) {
  return OutboundCard{.tool = outbound.tool,
                      .address = outbound.address,
                      .method = outbound.method,
                      .body_start = core::truncate_chars(outbound.body, kOutboundCardBodyChars),
                      .body_chars = core::count_chars(outbound.body)};
}

bool command_asks_for_web_request(std::string_view command) {
  return command_has_words(command, outbound_consent::kWebRequestTerms, outbound_consent::kWebRequestWords);
}

Outbound web_outbound(std::string tool, const std::string& url, std::string_view body, const ToolContext& context) {
  std::string carried = url;
  if (!body.empty()) carried.append("\n").append(body);
  return Outbound{.tool = std::move(tool),
                  .address = url,
                  .place = outbound_consent::origin_of(url),
                  .carried = std::move(carried),
                  .asked_for = command_asks_for_web_request(context.command_text())};
}

boost::asio::awaitable<Result<void>> consent_to_outbound(const ToolContext& context, const json::Value& arguments,
                                                         Outbound outbound) {
  using namespace outbound_consent;
  if (!context.outside_content || !context.outside_content->marked()) co_return Result<void>{};
  if (context.approval_store) co_return require_destructive_approval(context.approval_store, outbound.tool, arguments);
  if (!context.host_access_locked) co_return Result<void>{};

  const bool carries = context.outside_content->carried_by(outbound.carried);
  const std::shared_ptr<OutboundConsent> consent = context.outbound_consent;
  if (!carries && outbound.asked_for) co_return Result<void>{};
  if (!consent) co_return fail(fmt::format(fmt::runtime(kNoCard), ""));
  // One card at a time; the answer to the one before may already cover this.
  auto turn = co_await consent->asking().lock();
  if (!carries && consent->allowed(outbound.place)) co_return Result<void>{};
  auto answer = co_await consent->ask(outbound_card(outbound));
  if (!answer) co_return fail(fmt::format(fmt::runtime(kNoCard), ": " + answer.error()));
  if (!*answer) co_return fail(fmt::format(fmt::runtime(kDeclined), outbound.tool, outbound.address));
  consent->allow(std::move(outbound.place));
  co_return Result<void>{};
}

boost::asio::awaitable<Result<void>> consent_to_shared_write(const ToolContext& context, const json::Value& arguments,
                                                             std::string tool, std::filesystem::path path,
                                                             std::string_view content) {
  if (context.approval_store || !context.host_access_locked) co_return Result<void>{};
  if (!context.outside_content || !context.outside_content->marked()) co_return Result<void>{};
  auto look_up = [path] { return shared_folder_holding(path, core::home_dir()); };
  const std::optional<SharedFolder> folder = co_await core::runtime::spawn_blocking(std::move(look_up));
  if (!folder) co_return Result<void>{};
  Outbound outbound{.tool = std::move(tool),
                    .address = path.string(),
                    .place = folder->path.string(),
                    .carried = std::string(content),
                    .asked_for = command_has_words(context.command_text(), folder->terms, folder->words),
                    .body = std::string(content)};
  co_return co_await consent_to_outbound(context, arguments, std::move(outbound));
}

}  // namespace orvane::agent
