/*
 * Sends requests to the account service and decides whether a failed transport gets a second
 * attempt. Both public send functions go through one coroutine template, which differs only in
 * whether the client returns a whole answer or a stream. Each attempt asks the shared client set
 * for its client again, and that is how a refresh made between the two reaches the second.
 */
#include "account/account_request.h"

#include <fmt/format.h>

#include <type_traits>
#include <utility>

#include "account/log_target.h"
#include "account/account_service.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "net/transport_errors.h"

namespace orvane::account {

namespace account_request {

namespace asio = boost::asio;

// One attempt on the client current now: the whole answer, or its head with the body still to read.
template <class Answer>
asio::awaitable<std::expected<Answer, net::HttpError>> send_once(net::HttpRequest request) {
  // The coroutine keeps this shared pointer across the await, so the client lives until the answer
  // is in even if a refresh replaces it meanwhile.
  auto client = account_client();
  if constexpr (std::is_same_v<Answer, net::HttpBodyStream>) {
    co_return co_await client->send_streaming(std::move(request));
  } else {
    co_return co_await client->send(std::move(request));
  }
}

// A reset or a time-out is worth one more try on a fresh client; a refusal of the request itself is not.
bool worth_retry(const net::HttpError& error) {
  return net::is_retryable_transport_error(error) || net::is_retryable_error(error.message());
}

void log_failure(std::string_view prefix, const net::HttpError& error) {
  if (!prefix.empty()) log::warn(kLogTarget, "{}{}", prefix, account_error_text(error));
}

template <class Answer>
asio::awaitable<std::expected<Answer, net::HttpError>> send_with_retry(net::HttpRequest request, AccountRequestLog log) {
  // Passes a copy, because the second attempt still needs the request; that one may move it.
  auto answer = co_await send_once<Answer>(request);
  if (answer) co_return answer;
  // Without a retry the failure is logged under network_error. With one, that prefix goes unused
  // and the transport-retry line carries the first error.
  if (log.retry_name.empty() || !worth_retry(answer.error())) {
    log_failure(log.network_error, answer.error());
    co_return answer;
  }
  // Must come before the second send, which picks up the current client. The result is only
  // logged: the retry goes ahead even when it is false.
  const bool refreshed = net::http_clients().refresh_no_proxy_client();
  log_account_api_transport_retry(log.retry_name, answer.error().message(), refreshed);
  answer = co_await send_once<Answer>(std::move(request));
  if (!answer) log_failure(log.retry_network_error, answer.error());
  co_return answer;
}

}  // namespace account_request

std::shared_ptr<net::HttpClient> account_client() { return net::http_clients().current()->no_proxy; }

std::string account_url(std::string_view path_and_query) {
  return account_service().base_url + std::string(path_and_query);
}

boost::asio::awaitable<std::expected<net::HttpResponse, net::HttpError>> send_account_request(
    net::HttpRequest request, AccountRequestLog log) {
  // The log is copied, but its members are views, so their text must outlive the awaitable.
  return account_request::send_with_retry<net::HttpResponse>(std::move(request), log);
}

boost::asio::awaitable<std::expected<net::HttpBodyStream, net::HttpError>> send_account_request_stream(
    net::HttpRequest request, AccountRequestLog log) {
  return account_request::send_with_retry<net::HttpBodyStream>(std::move(request), log);
}

std::string account_error_text(const net::HttpError& error) { return net::redact_error_urls(error.message()); }

std::string status_text(std::uint16_t status) {
  const std::string_view phrase = net::reason_phrase(status);
  return fmt::format("{} {}", status, phrase.empty() ? "<unknown status code>" : phrase);
}

net::HttpHeader bearer_header(std::string_view token) { return {"Authorization", "Bearer " + std::string(token)}; }

}  // namespace orvane::account
