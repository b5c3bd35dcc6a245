#pragma once
// One HTTP exchange on a curl easy handle, shared between the driver thread
// (which runs curl and its callbacks) and the task that awaits the result.
// Only .cpp files of src/net include this header.
#include <curl/curl.h>

#include <atomic>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "core/runtime/channel.h"
#include "core/runtime/oneshot.h"
#include "net/http_client.h"

namespace orvane::net::detail {

struct BodyEvent {
  enum class Kind { data, end, error } kind = Kind::data;
  std::string data;
  HttpError error;
};

using HeadOutcome = std::expected<HttpResponseHead, HttpError>;

// The pieces of a body that may wait unread before curl is paused.
inline constexpr std::size_t kBodyQueueChunks = 64;

}  // namespace orvane::net::detail

namespace orvane::net {

struct HttpBodyStream::Transfer {
  Transfer();
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Builds the easy handle for `request` under `options`, through `proxy`
  // ("" for none; curl never reads the proxy environment itself).
  std::optional<HttpError> prepare(const HttpRequest& request, const HttpClientOptions& options,
                                   const std::string& proxy);

  // Driver thread: the transfer ended with `code`.
  void complete(CURLcode code);
  // Driver thread: the transfer was removed before its end.
  void abandon();

  CURL* easy = nullptr;
  std::string safe_url;  // for errors and logs

  // Driver thread only.
  curl_slist* header_list = nullptr;
  curl_slist* resolve_list = nullptr;
  curl_mime* mime = nullptr;
  std::string request_body;
  HttpResponseHead pending_head;
  bool head_sent = false;
  // Whole-body requests: the body is gathered here and handed over with the
  // head when the transfer ends, one wake-up of the awaiting task in all.
  bool buffer_body = false;
  std::string buffered_body;
  bool follows_redirects = false;
  // curl sends a request again on a fresh connection when a reused one dies
  // before any answer. Callers own their retries (one rule each, with a
  // fresh client), so that second send is refused and reported as the
  // connection's failure.
  bool sent = false;
  bool answered_since_sent = false;
  bool resend_refused = false;
  std::optional<core::runtime::OneshotSender<detail::HeadOutcome>> head_sender;
  core::runtime::Sender<detail::BodyEvent> body_sender;
  char error_buffer[CURL_ERROR_SIZE] = {};

  // Awaiting side.
  core::runtime::OneshotReceiver<detail::HeadOutcome> head_receiver;
  core::runtime::Receiver<detail::BodyEvent> body_receiver;
  HttpResponseHead head;
  bool ended = false;  // the awaiting side saw the end or an error

  // Set by the write callback when curl was paused for lack of room; the
  // reader resumes the transfer after taking a piece.
  std::atomic<bool> paused{false};
  std::atomic<std::size_t> queued{0};  // pieces sent and not yet taken

 private:
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_write(char* data, std::size_t size, std::size_t count, void* self);
  static int before_send(void* self, char* remote_ip, char* local_ip, int remote_port, int local_port);
  void send_head();
  HttpError error_for(CURLcode code) const;
};

}  // namespace orvane::net
