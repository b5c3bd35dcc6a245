/*
 * Configures a curl easy handle from a request and turns curl's callbacks into messages for the
 * waiting task. prepare() must succeed before the handle runs; complete() or abandon() then closes
 * the exchange. The head travels through a oneshot channel and body pieces through a second one,
 * while the queued and paused atomics hold curl back when the reader is slow. With buffer_body
 * set, no piece is queued: the body grows in buffered_body and the head waits for complete().
 */
#include "net/detail/curl_transfer.h"

#include <algorithm>
#include <cctype>

#include "net/redaction.h"

namespace orvane::net {

namespace {

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool is_redirect(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Header lines arrive with their line ending, so the tail also loses CR and LF. The result points
// into the caller's buffer and must be copied to be kept.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

HttpError builder_error(std::string url, std::string detail) {
  return HttpError{HttpErrorKind::builder, std::move(url), std::move(detail)};
}

}  // namespace

HttpBodyStream::Transfer::Transfer() {
  auto [head_tx, head_rx] = core::runtime::oneshot<detail::HeadOutcome>();
  head_sender.emplace(std::move(head_tx));
  head_receiver = std::move(head_rx);
  auto [body_tx, body_rx] = core::runtime::unbounded_channel<detail::BodyEvent>();
  body_sender = std::move(body_tx);
  body_receiver = std::move(body_rx);
}

// The easy handle goes first because it still refers to the mime tree and the two lists, which
// must outlive it.
HttpBodyStream::Transfer::~Transfer() {
  if (easy) curl_easy_cleanup(easy);
  if (mime) curl_mime_free(mime);
  if (header_list) curl_slist_free_all(header_list);
  if (resolve_list) curl_slist_free_all(resolve_list);
}

std::optional<HttpError> HttpBodyStream::Transfer::prepare(const HttpRequest& request, const HttpClientOptions& options,
                                                           const std::string& proxy) {
  safe_url = redact_url_secrets(request.url);
  if (!is_http_token(request.method)) return builder_error(safe_url, "invalid HTTP method");
  for (const auto& header : request.headers) {
    // A line break in a value would end the header line early and turn the rest into further
    // headers.
    if (!is_http_token(header.name) || has_line_break(header.value)) {
      return builder_error(safe_url, "invalid header " + header.name);
    }
  }
  easy = curl_easy_init();
  if (!easy) return builder_error(safe_url, "cannot create a transfer");

  curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, options.https_only ? "https" : "http,https");
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::before_send);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);

  // Method and body.
  const bool has_body = !request.body.empty() || !request.multipart.empty();
  if (!request.multipart.empty()) {
    mime = curl_mime_init(easy);
    for (const auto& part : request.multipart) {
      curl_mimepart* field = curl_mime_addpart(mime);
      curl_mime_name(field, part.name.c_str());
      if (!part.file_path.empty()) {
        // curl also takes the file's base name as the part's file name here, so an explicit
        // file_name has to be set afterwards.
        if (curl_mime_filedata(field, part.file_path.c_str()) != CURLE_OK) {
          return builder_error(safe_url, "cannot read file " + part.file_path);
        }
      } else {
        curl_mime_data(field, part.data.data(), part.data.size());
      }
      if (part.file_name) curl_mime_filename(field, part.file_name->c_str());
      if (part.content_type) curl_mime_type(field, part.content_type->c_str());
    }
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime);
  } else if (has_body || request.method == "POST") {
    // CURLOPT_POSTFIELDS keeps only the pointer, so the body is copied into a member that lives as
    // long as the handle. A POST without a body comes here too and sends a length of 0.
    request_body = request.body;
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request_body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_body.size()));
  }
  // POSTFIELDS and MIMEPOST have already made the handle a POST, so POST needs no branch.
  // CUSTOMREQUEST replaces only the method word: a PUT, or a GET with a body, keeps the body set
  // above.
  if (request.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request.method == "GET" && !has_body) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (request.method != "POST") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  // Headers: the request's own, then the client's defaults it does not override.
  auto add_header = [this](const HttpHeader& header) {
    // curl drops "Name:" lines; "Name;" sends a header with an empty value.
    const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    header_list = curl_slist_append(header_list, line.c_str());
  };
  for (const auto& header : request.headers) add_header(header);
  for (const auto& header : options.default_headers) {
    if (!find_header(request.headers, header.name)) add_header(header);
  }
  // curl would add these on its own; the caller's request says what is sent.
  if (!find_header(request.headers, "Expect")) header_list = curl_slist_append(header_list, "Expect:");
  // A name with nothing after the colon tells curl to leave that header out. Multipart is exempt
  // because curl has to write the Content-Type with the boundary it chose.
  if (has_body && request.multipart.empty() && !find_header(request.headers, "Content-Type")) {
    header_list = curl_slist_append(header_list, "Content-Type:");
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list);

  // Limits.
  if (const auto limit = request.timeout ? request.timeout : options.timeout) {
    // Zero would mean no limit to curl, so 0 ms becomes 1 ms.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, limit->count())));
  }
  if (options.connect_timeout) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<long long>(1, options.connect_timeout->count())));
  }
  if (options.read_timeout) {
    // curl counts whole seconds here, so the value is rounded up: 1500 ms gives (1500 + 999) /
    // 1000 = 2, and 0 ms is raised to 1. A zero in either low-speed option would switch the check
    // off.
    const long seconds = static_cast<long>(std::max<long long>(1, (options.read_timeout->count() + 999) / 1000));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, options.read_timeout_min_bytes_per_second));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);
  }
  follows_redirects = options.max_redirects > 0 && request.follow_redirects;
  if (follows_redirects) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(options.max_redirects));
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, options.https_only ? "https" : "http,https");
  }

  // Connections. A pinned entry ages out of the client's shared DNS cache
  // like a looked-up one ("+"), so other requests to the host are not held to it.
  for (const auto& entry : request.resolve) resolve_list = curl_slist_append(resolve_list, ("+" + entry).c_str());
  if (resolve_list) curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve_list);
  curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, static_cast<long>(options.idle_timeout.count()));
  if (options.tcp_keepalive) {
    const long seconds = static_cast<long>(options.tcp_keepalive->count());
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, seconds);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, seconds);
  }
  if (options.ca_file) curl_easy_setopt(easy, CURLOPT_CAINFO, options.ca_file->c_str());
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());  // "" switches proxies off, environment included
  if (!proxy.empty()) {
    // Without this the proxy's answer to CONNECT would reach on_header, and its 200 would be taken
    // for the server's head.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (options.proxy_ca_file) curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, options.proxy_ca_file->c_str());
  }
  return std::nullopt;
}

// curl calls this when a connection is ready, just before the request goes out. After a redirect
// answer on_header has set answered_since_sent, so the next send passes; if a reused connection
// died silently the flag is still false and the send is aborted.
int HttpBodyStream::Transfer::before_send(void* self, char*, char*, int, int) {
  auto& transfer = *static_cast<Transfer*>(self);
  // A redirect is sent after its answer; a send with none since is curl's own re-send.
  if (transfer.sent && !transfer.answered_since_sent) {
    // error_for() tests this before the code, because the abort would otherwise be reported as a
    // cancellation.
    transfer.resend_refused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  transfer.sent = true;
  transfer.answered_since_sent = false;
  return CURL_PREREQFUNC_OK;
}

std::size_t HttpBodyStream::Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  const std::size_t length = size * count;
  transfer.answered_since_sent = true;
  if (transfer.head_sent) return length;  // trailers
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    // Each status line opens a new head, so the headers of an interim or redirect answer do not
    // mix with the final ones.
    transfer.pending_head.headers.clear();
    const auto space = line.find(' ');
    // In "HTTP/1.1 200 OK" the space is at index 8, so the three characters from 9 give 200.
    // Without a space the status is 0.
    transfer.pending_head.status =
        space == std::string_view::npos ? 0 : static_cast<std::uint16_t>(std::atoi(std::string(line.substr(space + 1, 3)).c_str()));
    return length;
  }
  if (line == "\r\n" || line == "\n") {
    // The blank line ends a head, but 1xx answers and followed redirects have another one coming.
    // A redirect status without Location leads nowhere and counts as final.
    const unsigned status = transfer.pending_head.status;
    const bool interim = status >= 100 && status < 200;
    const bool redirected = transfer.follows_redirects && is_redirect(status) &&
                            find_header(transfer.pending_head.headers, "Location").has_value();
    if (!interim && !redirected && !transfer.buffer_body) transfer.send_head();
    return length;
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    transfer.pending_head.headers.push_back(
        HttpHeader{std::string(trim_blanks(line.substr(0, colon))), std::string(trim_blanks(line.substr(colon + 1)))});
  }
  return length;
}

// The data belongs to curl and is valid only during the call, so both modes copy it.
std::size_t HttpBodyStream::Transfer::on_write(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  const std::size_t length = size * count;
  if (transfer.buffer_body) {
    transfer.buffered_body.append(data, length);
    return length;
  }
  // The reader must get the head before any piece, so a head still held back goes out now.
  if (!transfer.head_sent) transfer.send_head();
  // Flag first, then look at the queue: a reader that takes a piece after
  // this point sees the flag and resumes the transfer.
  transfer.paused.store(true);
  // With 64 pieces waiting, curl keeps this one and delivers it again after the resume, so nothing
  // may be queued or counted before this return. paused stays true for next_chunk() to find.
  if (transfer.queued.load() >= detail::kBodyQueueChunks) return CURL_WRITEFUNC_PAUSE;
  // Counted before sending: the reader may take the piece at once, and its fetch_sub on a counter
  // still at zero would wrap around.
  transfer.queued.fetch_add(1);
  if (!transfer.body_sender.try_send(detail::BodyEvent{detail::BodyEvent::Kind::data, std::string(data, length), {}})) {
    return 0;  // the reader is gone: curl ends the transfer
  }
  transfer.paused.store(false);
  return length;
}

// The URL is asked for only now, because redirects may have changed it since prepare().
void HttpBodyStream::Transfer::send_head() {
  head_sent = true;
  char* effective_url = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective_url) == CURLE_OK && effective_url) {
    pending_head.url = redact_url_secrets(effective_url);
  }
  if (head_sender) {
    (void)std::move(*head_sender).send(std::move(pending_head));
    head_sender.reset();
  }
}

// A failure before the head goes through the head channel, a later one through the body channel.
// End and error events are not counted in queued, which next_chunk() lowers only for data.
void HttpBodyStream::Transfer::complete(CURLcode code) {
  if (code == CURLE_OK) {
    if (!head_sent) {
      if (pending_head.status == 0) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        pending_head.status = static_cast<std::uint16_t>(status);
      }
      // In whole-body mode the head leaves here, so the task that receives it finds buffered_body
      // complete.
      send_head();
    }
    (void)body_sender.try_send(detail::BodyEvent{detail::BodyEvent::Kind::end, {}, {}});
  } else if (!head_sent) {
    if (head_sender) {
      (void)std::move(*head_sender).send(std::unexpected(error_for(code)));
      head_sender.reset();
    }
  } else {
    (void)body_sender.try_send(detail::BodyEvent{detail::BodyEvent::Kind::error, {}, error_for(code)});
  }
  body_sender.close();
}

// Dropping the senders without a result is the message: start() and next_chunk() then find no
// value and report a cancellation.
void HttpBodyStream::Transfer::abandon() {
  head_sender.reset();
  body_sender.close();
}

HttpError HttpBodyStream::Transfer::error_for(CURLcode code) const {
  if (resend_refused) {
    return HttpError{HttpErrorKind::request, safe_url, "connection reset or closed before any response"};
  }
  std::string detail = error_buffer[0] != '\0' ? std::string(error_buffer) : std::string(curl_easy_strerror(code));
  long connect_code = 0;
  curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connect_code);
  // A head seen (even one gathered for a whole-body request) means the body failed.
  HttpErrorKind kind = head_sent || pending_head.status != 0 ? HttpErrorKind::body : HttpErrorKind::request;
  // Codes listed here override the guess from the head: a timeout while the body is read is a
  // timeout, not a body failure.
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      kind = HttpErrorKind::timeout;
      break;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_PROXY:
      kind = HttpErrorKind::connect;
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      kind = HttpErrorKind::redirect;
      break;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    // A read error concerns the upload, for example a multipart file that cannot be read, so it
    // counts against the request.
    case CURLE_READ_ERROR:
      kind = HttpErrorKind::builder;
      break;
    case CURLE_BAD_CONTENT_ENCODING:
      kind = HttpErrorKind::decode;
      break;
    // on_write returns 0 when the reader has gone, which curl reports as a write error.
    case CURLE_WRITE_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
      kind = HttpErrorKind::cancelled;
      break;
    // connect_code stays 0 when no tunnel was asked for; 407 turns the kind into connect, 200
    // leaves it.
    default:
      // A proxy that refused the tunnel (e.g. 407) ends the transfer with a
      // receive error before any byte of the server arrived.
      if (!head_sent && connect_code != 0 && (connect_code < 200 || connect_code > 299)) kind = HttpErrorKind::connect;
      break;
  }
  return HttpError{kind, safe_url, redact_url_secrets(detail)};
}

}  // namespace orvane::net
