#include "net/url_escape.h"

#include <curl/curl.h>

#include <memory>

namespace orvane::net {

std::string escape_url_component(std::string_view text) {
  const std::unique_ptr<char, decltype(&curl_free)> escaped(
      curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())), curl_free);
  return escaped ? std::string(escaped.get()) : std::string();
}

}  // namespace orvane::net
