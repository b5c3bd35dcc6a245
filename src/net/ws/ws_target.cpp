/*
 * Turns a URI into a TargetUri with curl's URL parser, and builds the TLS client context that
 * verifies peers.
 */
#include <curl/curl.h>

#include <memory>

#include "net/ws/ws_route.h"

namespace orvane::net::detail {

namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Copies the part out because curl allocates the text and wants it back through curl_free; a part
// the URI lacks gives nullopt.
std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || !raw) return std::nullopt;
  std::string text(raw);
  curl_free(raw);
  return text;
}

}  // namespace

std::expected<TargetUri, std::string> parse_target(const std::string& uri) {
  std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
  // The flag lets the parser accept schemes this curl build cannot transfer itself, which may
  // include ws and wss.
  const CURLUcode parsed = curl_url_set(url.get(), CURLUPART_URL, uri.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (parsed != CURLUE_OK) return std::unexpected(std::string(curl_url_strerror(parsed)));
  TargetUri target;
  target.scheme = url_part(url.get(), CURLUPART_SCHEME).value_or("");
  target.host = url_part(url.get(), CURLUPART_HOST).value_or("");
  if (auto port = url_part(url.get(), CURLUPART_PORT)) {
    target.port = static_cast<std::uint16_t>(std::stoi(*port));
  } else {
    target.port = target.scheme == "wss" || target.scheme == "https" ? 443 : 80;
  }
  target.target = url_part(url.get(), CURLUPART_PATH).value_or("/");
  // curl returns the query without its question mark: path /v1 and query a=1 become /v1?a=1. A
  // fragment is not carried over.
  if (auto query = url_part(url.get(), CURLUPART_QUERY)) target.target += "?" + *query;
  return target;
}

std::shared_ptr<boost::asio::ssl::context> tls_context(const std::optional<std::string>& ca_file) {
  namespace ssl = boost::asio::ssl;
  auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
  if (ca_file) {
    // Throws when the file cannot be loaded, so no context is returned without the requested
    // roots.
    context->load_verify_file(*ca_file);
  } else {
    context->set_default_verify_paths();
  }
  context->set_verify_mode(ssl::verify_peer);
  return context;
}

}  // namespace orvane::net::detail
