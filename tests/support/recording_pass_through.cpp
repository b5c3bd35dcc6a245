/*
 * Relays the requests an HttpTestServer receives to an upstream server through curl and hands back
 * the status, content type and body. The constructor installs forward() as the server's gate; each
 * call makes its own curl handle and collects the whole answer before building a reply. requests()
 * reads the server's own record, so forwarding keeps no list.
 */
#include "support/recording_pass_through.h"

#include <curl/curl.h>

namespace orvane::test {

namespace recording_pass_through {

// curl aborts the transfer when a callback returns a number other than the bytes it was given, so
// both callbacks report the full size.
size_t append_to(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Gets one header line per call and matches the name in any letter case: "Content-Type:
// text/plain\r\n" leaves "text/plain". A later match replaces an earlier one.
size_t keep_content_type(char* data, size_t size, size_t count, void* out) {
  const std::string line(data, size * count);
  constexpr std::string_view kName = "content-type:";
  if (line.size() > kName.size() && curl_strnequal(line.c_str(), kName.data(), kName.size())) {
    std::string value = line.substr(kName.size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    *static_cast<std::string*>(out) = value;
  }
  return size * count;
}

// Hop-by-hop headers, those curl sets itself from the body it sends, and
// the encodings asked for: the answer goes back as the upstream wrote it.
bool forwarded(const HttpHeader& header) {
  for (const char* skipped : {"host", "content-length", "connection", "transfer-encoding", "expect", "accept-encoding"})
    if (curl_strequal(header.name.c_str(), skipped)) return false;
  return true;
}

// The upstream's answer; 502 when it could not be reached.
HttpReply forward(const std::string& upstream, const RecordedRequest& request) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return HttpReply::text("no curl handle", 502);
  const std::string url = upstream + request.target;
  std::string body;
  std::string content_type;
  // A name with nothing after the colon removes the header curl would add itself, and with it the
  // wait for a 100 Continue before a larger body.
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  for (const auto& header : request.headers)
    if (forwarded(header)) headers = curl_slist_append(headers, (header.name + ": " + header.value).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (!request.body.empty()) {
    // curl does not copy these bytes, so the request must outlive the transfer. The explicit size
    // sends bodies containing zero bytes whole.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_to);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, keep_content_type);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &content_type);
  long status = 0;
  const CURLcode done = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // An upstream status such as 404 is still CURLE_OK and is passed on; a failed transfer, such as
  // a refused connection or a timeout, becomes 502.
  if (done != CURLE_OK) return HttpReply::text(curl_easy_strerror(done), 502);
  HttpReply reply{.status = static_cast<int>(status), .body = std::move(body)};
  if (!content_type.empty()) reply.headers.push_back({"Content-Type", content_type});
  return reply;
}

}  // namespace recording_pass_through

RecordingPassThrough::RecordingPassThrough(std::string upstream) : server_(std::make_unique<HttpTestServer>()) {
  server_->set_gate([upstream = std::move(upstream)](const RecordedRequest& request) -> std::optional<HttpReply> {
    return recording_pass_through::forward(upstream, request);
  });
}

RecordingPassThrough::~RecordingPassThrough() = default;

std::string RecordingPassThrough::base_url() const { return server_->url(""); }

std::vector<RecordedRequest> RecordingPassThrough::requests() const { return server_->requests(); }

}  // namespace orvane::test
