#pragma once
// How every request to the maker's account service is sent: on the no-proxy
// client of the shared client set, read afresh for each attempt; at most one
// transport retry after a client refresh, announced by the transport-retry
// line; and the texts its flows log and answer with. Any worker thread.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "net/http_client.h"
#include "net/http_types.h"

namespace orvane::account {

// The client that carries account requests at this moment.
std::shared_ptr<net::HttpClient> account_client();
// The account service's base address followed by `path_and_query`.
std::string account_url(std::string_view path_and_query);

// What a flow says about its transport failures. `retry_name` names the
// request in the transport-retry line; empty: a transport failure is final.
// A line prefix left empty is not logged (the flow reports the failure itself).
struct AccountRequestLog {
  std::string_view retry_name;
  std::string_view network_error;        // e.g. "[Auth] Authorize URL network error: "
  std::string_view retry_network_error;  // e.g. "[Auth] Authorize URL retry network error: "
};

// Sends `request` and reads the whole answer, whatever its status. A
// transport failure that may pass on a fresh client is tried once more when
// the flow has a retry name; the failure returned is the last one.
boost::asio::awaitable<std::expected<net::HttpResponse, net::HttpError>> send_account_request(
    net::HttpRequest request, AccountRequestLog log);

// The same, returning once the answer's head has arrived: the body is read
// from the stream, or never (dropping the stream ends the transfer).
boost::asio::awaitable<std::expected<net::HttpBodyStream, net::HttpError>> send_account_request_stream(
    net::HttpRequest request, AccountRequestLog log);

// A transport error's text for a log line or a failure text: the client's
// "for url (...)" notes dropped and every web address masked.
std::string account_error_text(const net::HttpError& error);

// "502 Bad Gateway"; "<number> <unknown status code>" for a number without a phrase.
std::string status_text(std::uint16_t status);

// The "Authorization" header of a request made for the signed-in user.
net::HttpHeader bearer_header(std::string_view token);

}  // namespace orvane::account
