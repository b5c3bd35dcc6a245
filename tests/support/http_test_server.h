#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 for tests of HTTP clients: replies
// per method and path, chunked and slow bodies, server-sent events, replies
// held until the test releases them, and a record of every request received.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::test {

struct HttpHeader {
  std::string name{};
  std::string value{};
};
using HttpHeaders = std::vector<HttpHeader>;

// The value of the first header named exactly `name`, or "<missing>".
std::string header_value(const HttpHeaders& headers, std::string_view name);

// One server-sent event, written as "event: <event>" (when not empty) and
// one "data: <line>" per line of `data`, then a blank line.
struct SseEvent {
  std::string data{};
  std::string event{};
};

// What the server answers. With `chunks` empty the reply carries `body` with a
// Content-Length; otherwise it is sent with chunked transfer encoding, one
// HTTP chunk per element, each flushed on its own. A HEAD request gets the
// same headers (Content-Length included) and no body.
struct HttpReply {
  int status = 200;
  HttpHeaders headers{};
  std::string body{};
  std::vector<std::string> chunks{};
  // Pause before every chunk after the first (server side; slow bodies).
  std::chrono::milliseconds chunk_delay{0};
  // Wait until HttpTestServer::release() before writing anything (0), or,
  // for a chunked reply, after the headers and the first `hold_at` chunks.
  std::optional<std::size_t> hold_at{};
  // Pause before writing anything (a slow response head).
  std::chrono::milliseconds head_delay{0};
  // Drop the connection with a TCP reset instead of answering.
  bool reset = false;
  // With `chunks`: a Content-Length of their total and the pieces written one
  // after the other, instead of chunked encoding.
  bool sized = false;
  // With `chunks`: drop the connection with a TCP reset after the headers and the
  // first `reset_at` chunks (a peer that fails in the middle of the body).
  std::optional<std::size_t> reset_at{};

  static HttpReply text(std::string body, int status = 200);
  static HttpReply json(std::string body, int status = 200);
  static HttpReply chunked(std::vector<std::string> chunks, std::chrono::milliseconds chunk_delay = {});
  // The same pieces under a Content-Length.
  static HttpReply pieces(std::vector<std::string> chunks, std::chrono::milliseconds chunk_delay = {});
  // "text/event-stream", one chunk per event.
  static HttpReply sse(const std::vector<SseEvent>& events, std::chrono::milliseconds chunk_delay = {});
  static HttpReply connection_reset();
};

// The wire text of one server-sent event, as HttpReply::sse writes it.
std::string format_sse_event(const SseEvent& event);

struct RecordedRequest {
  std::string method{};
  std::string target{};   // as sent: path and query
  HttpHeaders headers{};  // in arrival order, names as sent
  std::string body{};     // de-chunked

  // Value of the first header of that name (any case); empty when absent.
  std::string header(std::string_view name) const;
};

// When a chunked reply's body went out: its first chunk written, its last.
struct ReplyWritten {
  std::chrono::system_clock::time_point first_chunk{};
  std::chrono::system_clock::time_point end{};
};

// Listens from construction to destruction on its own thread. Every method may
// be called from any thread. Destroying the server drops open connections,
// held replies included.
class HttpTestServer {
 public:
  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:<port>" followed by `path_and_query`.
  std::string url(std::string_view path_and_query = "/") const;

  // Scripts the reply to `method` (e.g. "POST") on `path` (the target without
  // its query). Replies given for one route are used in order; the last one
  // then answers every further request. Unscripted routes answer 404.
  void on(std::string method, std::string path, HttpReply reply);
  // Forgets every scripted reply, so that one server can serve a suite's
  // tests each with replies of its own.
  void clear_routes();

  // Consulted for every request before the scripted replies (on the server
  // thread, with the server's lock held: it must not call the server): a
  // reply it returns is the answer, and the route's queue is left as it is.
  // Tests of a signed or authenticated protocol refuse bad requests here.
  using Gate = std::function<std::optional<HttpReply>(const RecordedRequest& request)>;
  void set_gate(Gate gate);

  // Lets every held reply go on, now and later.
  void release();

  std::vector<RecordedRequest> requests() const;
  // The chunked replies written in full so far, in the order they ended.
  std::vector<ReplyWritten> replies_written() const;
  // Waits until at least `count` requests have been received in full; false on timeout.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::test
