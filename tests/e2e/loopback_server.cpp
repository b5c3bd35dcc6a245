#include "e2e/loopback_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace orvane::e2e {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Decodes one query value: "a%20b+c" becomes "a b c". A percent sign without two characters after
// it is kept as it stands, so "100%" stays "100%".
std::string percent_decode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtol(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// The first pair with the name wins. A missing name, a name without "=" and an empty value all
// give an empty string, so callers cannot tell them apart. Only the value is decoded; the name is
// compared as sent.
std::string query_value(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const size_t end = std::min(query.find('&'), query.size());
    const std::string_view pair = query.substr(0, end);
    const size_t equals = pair.find('=');
    if (pair.substr(0, equals) == name) return equals == std::string_view::npos ? "" : percent_decode(pair.substr(equals + 1));
    // The last pair has no "&" after it, so the step past the separator is clamped to what is
    // left.
    query.remove_prefix(std::min(end + 1, query.size()));
  }
  return {};
}

// One open event stream of a page.
struct EventStream {
  std::string window;
  std::deque<std::string> pending{};
};

}  // namespace

struct LoopbackServer::Impl {
  // Held by reference, so the table must outlive the server.
  const platform::EmbeddedAssetTable& assets;
  InvokeHandler invoke;
  ControlHandler control;
  asio::io_context io;
  // Port 0 lets the system pick a free port. The acceptor is already listening once constructed,
  // and it needs io, which must therefore be declared before it.
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::thread accept_thread;

  // Guards streams, their pending queues and stopping; changed is notified after any of them gets
  // new work.
  std::mutex mutex;
  std::condition_variable changed;
  std::list<EventStream> streams;
  bool stopping = false;

  Impl(const platform::EmbeddedAssetTable& table, InvokeHandler invoke_handler, ControlHandler control_handler)
      : assets(table), invoke(std::move(invoke_handler)), control(std::move(control_handler)) {}

  void accept_loop() {
    for (;;) {
      beast::error_code error;
      tcp::socket socket(io);
      acceptor.accept(socket, error);
      if (error) return;
      std::thread([this, socket = std::move(socket)]() mutable { serve(std::move(socket)); }).detach();
    }
  }

  void serve(tcp::socket socket) {
    // Kept across the requests of a connection, because a read may already have taken in bytes of
    // the next one.
    beast::flat_buffer buffer;
    for (;;) {
      http::request<http::string_body> request;
      beast::error_code error;
      http::read(socket, buffer, request, error);
      if (error) return;
      const std::string_view target = request.target();
      const size_t mark = target.find('?');
      const std::string path(target.substr(0, mark));
      const std::string query(mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1));
      if (path == "/__orvane/events") {
        stream_events(socket, query_value(query, "window"));
        // The stream has used up the connection, so no further request is read from it.
        return;
      }
      LoopbackResponse response = answer(request, path, query);
      http::response<http::string_body> reply{static_cast<http::status>(response.status), request.version()};
      reply.set(http::field::content_type, response.content_type);
      reply.set(http::field::cache_control, "no-store");
      reply.keep_alive(request.keep_alive());
      reply.body() = std::move(response.body);
      // Sets the length header from the body, so it has to come after the body is in place.
      reply.prepare_payload();
      http::write(socket, reply, error);
      if (error || !request.keep_alive()) return;
    }
  }

  // Runs on the connection's thread, so a handler that blocks delays only its own connection.
  LoopbackResponse answer(const http::request<http::string_body>& request, const std::string& path, const std::string& query) {
    if (path == "/__orvane/invoke") {
      LoopbackCall call;
      call.window = query_value(query, "window");
      call.command = query_value(query, "cmd");
      call.body = request.body();
      call.raw = request[http::field::content_type] == "application/octet-stream";
      for (const auto& field : request) {
        std::string name(field.name_string());
        // Header names are case-insensitive; lower case makes the prefix test and the names handed
        // on uniform.
        std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name.starts_with("x-orvane-")) call.headers.emplace_back(std::move(name), std::string(field.value()));
      }
      return {200, "application/json", invoke(call)};
    }
    if (path.starts_with("/__test/")) {
      LoopbackRequest control_request{.method = std::string(request.method_string()),
                                      .path = path,
                                      .query = [query](std::string_view name) { return query_value(query, name); },
                                      .body = request.body()};
      return control(control_request);
    }
    auto asset = platform::resolve_asset(assets, path);
    if (!asset) return {404, "text/plain", "not found"};
    return {200, asset->content_type, std::move(asset->bytes)};
  }

  void stream_events(tcp::socket& socket, std::string window) {
    std::list<EventStream>::iterator stream;
    {
      std::lock_guard lock(mutex);
      // Registered before the head is sent, so an event sent once the page sees the stream open is
      // queued. The list keeps this iterator valid while other streams come and go.
      stream = streams.insert(streams.end(), EventStream{.window = std::move(window)});
    }
    // No length is given, so the body lasts until the connection closes. The line starting with a
    // colon is an event-stream comment, which the page ignores.
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\nConnection: keep-alive\r\n\r\n"
        ": open\n\n";
    beast::error_code error;
    asio::write(socket, asio::buffer(head), error);
    while (!error) {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return stopping || !stream->pending.empty(); });
      if (stopping) break;
      std::string text = std::move(stream->pending.front());
      stream->pending.pop_front();
      // Writing without the lock keeps a slow page from holding up send_event and the other
      // streams.
      lock.unlock();
      asio::write(socket, asio::buffer(text), error);
    }
    std::lock_guard lock(mutex);
    streams.erase(stream);
  }
};

LoopbackServer::LoopbackServer(const platform::EmbeddedAssetTable& assets, InvokeHandler invoke, ControlHandler control)
    : impl_(std::make_unique<Impl>(assets, std::move(invoke), std::move(control))) {
  impl_->accept_thread = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->changed.notify_all();
  // A blocking accept() is not woken by close(); the host ends with its process.
  impl_->accept_thread.detach();
}

std::uint16_t LoopbackServer::port() const { return impl_->acceptor.local_endpoint().port(); }

// An empty window name reaches every open stream; with no matching stream the event is dropped.
// The payload is inserted unchanged, so it must be JSON on a single line, since a line break would
// split the data field.
void LoopbackServer::send_event(const std::string& window, std::string_view name, std::string_view payload_json) {
  std::string name_json = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') name_json += '\\';
    name_json += c;
  }
  name_json += '"';
  const std::string text = "data: {\"event\":" + name_json + ",\"payload\":" + std::string(payload_json) + "}\n\n";
  {
    std::lock_guard lock(impl_->mutex);
    for (auto& stream : impl_->streams) {
      if (window.empty() || stream.window == window) stream.pending.push_back(text);
    }
  }
  impl_->changed.notify_all();
}

}  // namespace orvane::e2e
