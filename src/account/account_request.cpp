#include "account/account_request.h"

#include <fmt/format.h>

#include <utility>

#include "account/log_target.h"
#include "ai/account_service.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "net/transport_errors.h"

namespace orvane::account {

namespace account_request {

namespace asio = boost::asio;

struct Answer {
  net::HttpResponseHead head;
  std::string body;
};

// One attempt on the client current now; `head_only` stops at the answer's head.
asio::awaitable<std::expected<Answer, net::HttpError>> send_once(net::HttpRequest request, bool head_only) {
  auto client = account_client();
  if (head_only) {
    auto stream = co_await client->send_streaming(std::move(request));
    if (!stream) co_return std::unexpected(std::move(stream.error()));
    co_return Answer{stream->head(), {}};
  }
  auto response = co_await client->send(std::move(request));
  if (!response) co_return std::unexpected(std::move(response.error()));
  co_return Answer{{response->status, std::move(response->headers), std::move(response->url)},
                   std::move(response->body)};
}

// A reset or a time-out is worth one more try on a fresh client; a refusal of the request itself is not.
bool worth_retry(const net::HttpError& error) {
  return net::is_retryable_transport_error(error) || net::is_retryable_error(error.message());
}

void log_failure(std::string_view prefix, const net::HttpError& error) {
  if (!prefix.empty()) log::warn(kLogTarget, "{}{}", prefix, account_error_text(error));
}

asio::awaitable<std::expected<Answer, net::HttpError>> send_with_retry(net::HttpRequest request, AccountRequestLog log,
                                                                       bool head_only) {
  auto answer = co_await send_once(request, head_only);
  if (answer) co_return answer;
  if (log.retry_name.empty() || !worth_retry(answer.error())) {
    log_failure(log.network_error, answer.error());
    co_return answer;
  }
  const bool refreshed = net::http_clients().refresh_no_proxy_client();
  ai::log_account_api_transport_retry(log.retry_name, answer.error().message(), refreshed);
  answer = co_await send_once(std::move(request), head_only);
  if (!answer) log_failure(log.retry_network_error, answer.error());
  co_return answer;
}

}  // namespace account_request

std::shared_ptr<net::HttpClient> account_client() { return net::http_clients().current()->no_proxy; }

std::string account_url(std::string_view path_and_query) {
  return ai::account_service().base_url + std::string(path_and_query);
}

boost::asio::awaitable<std::expected<net::HttpResponse, net::HttpError>> send_account_request(
    net::HttpRequest request, AccountRequestLog log) {
  auto answer = co_await account_request::send_with_retry(std::move(request), log, false);
  if (!answer) co_return std::unexpected(std::move(answer.error()));
  co_return net::HttpResponse{answer->head.status, std::move(answer->head.headers), std::move(answer->body),
                              std::move(answer->head.url)};
}

boost::asio::awaitable<std::expected<net::HttpResponseHead, net::HttpError>> send_account_request_head(
    net::HttpRequest request, AccountRequestLog log) {
  auto answer = co_await account_request::send_with_retry(std::move(request), log, true);
  if (!answer) co_return std::unexpected(std::move(answer.error()));
  co_return std::move(answer->head);
}

std::string account_error_text(const net::HttpError& error) { return net::redact_error_urls(error.message()); }

std::string status_text(std::uint16_t status) {
  const std::string_view phrase = net::reason_phrase(status);
  return fmt::format("{} {}", status, phrase.empty() ? "<unknown status code>" : phrase);
}

net::HttpHeader bearer_header(std::string_view token) { return {"Authorization", "Bearer " + std::string(token)}; }

}  // namespace orvane::account
