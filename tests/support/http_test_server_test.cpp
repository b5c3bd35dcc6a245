/*
 * Tests the scripted HTTP server through real connections. Most go through a blocking curl client,
 * whose callbacks collect headers and body; a raw socket is used where curl would hide a detail of
 * the reply. The fixture gives a test its own server and client, and a test usually scripts a
 * route, sends requests and then compares the response with the server's records. Where timing
 * matters, the tests hold a reply and release it on a signal, so they depend little on the speed
 * of the machine.
 */
#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

struct ClientRequest {
  std::string method = "GET";
  std::string body{};
  std::vector<std::string> headers{};
  // Limits the whole transfer, so a reply that never ends fails the test instead of blocking it.
  long timeout_ms = 10'000;
  // Called with each piece of the body as curl receives it.
  std::function<void(std::string_view)> on_data{};
};

struct ClientResponse {
  CURLcode code = CURLE_OK;
  long status = 0;
  // Connections curl had to open for this request; 0 means that an open one was reused.
  long new_connections = 0;
  std::string headers;
  std::string body;
};

// A blocking curl client. One handle per test, so consecutive requests reuse
// the connection as a real client would.
class Client {
 public:
  Client() : curl_(curl_easy_init()) {}
  ~Client() { curl_easy_cleanup(curl_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  ClientResponse send(const std::string& url, const ClientRequest& request = {}) {
    curl_easy_reset(curl_);  // keeps open connections
    ClientResponse response;
    // The callbacks reach the request and the response through this local. That works because
    // curl_easy_perform blocks, so they run only while send() is active.
    State state{&request, &response};
    curl_slist* headers = nullptr;
    for (const auto& header : request.headers) {
      headers = curl_slist_append(headers, header.c_str());
    }
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    // Replaces only the method word on the request line. A body given below still makes curl send
    // it as it does for a POST.
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (!request.body.empty()) {
      // curl keeps the pointer and does not copy the body, which therefore has to outlive the
      // transfer. With the size given apart, zero bytes in the body are sent as well.
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, request.timeout_ms);
    // curl by default sends the body after one second even without "100 Continue". A wait longer
    // than the request's time limit turns a missing "100 Continue" into a failure.
    curl_easy_setopt(curl_, CURLOPT_EXPECT_100_TIMEOUT_MS, 60'000L);
    curl_easy_setopt(curl_, CURLOPT_PROXY, "");
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Client::on_body);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &Client::on_header);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &state);
    response.code = curl_easy_perform(curl_);
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &response.status);
    curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &response.new_connections);
    // curl does not copy the list, so it can be freed only after the transfer.
    curl_slist_free_all(headers);
    return response;
  }

 private:
  struct State {
    const ClientRequest* request;
    ClientResponse* response;
  };

  // Runs inside send(), on the calling thread. It returns the full size, because curl takes any
  // other count as an error and aborts the transfer.
  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<State*>(user);
    const std::string_view piece(data, size * count);
    state->response->body += piece;
    if (state->request->on_data) {
      state->request->on_data(piece);
    }
    return size * count;
  }

  // curl calls this for one header line at a time, status line included, so an empty `headers`
  // shows that no response line arrived.
  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    static_cast<State*>(user)->response->headers.append(data, size * count);
    return size * count;
  }

  CURL* curl_;
};

// Sends `request` on a fresh connection and returns all bytes read until the
// server closes it.
std::string exchange_raw(std::uint16_t port, std::string_view request) {
  // The read loop ends only when the server closes the connection, so the request has to ask for
  // that with "Connection: close". A failed connect or send gives an empty string.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
      reply.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return reply;
}

class HttpTestServerTest : public testing::Test {
 protected:
  HttpTestServer server_;
  // Declared after the server, so the client closes its connections before the server is
  // destroyed.
  Client client_;
};

TEST_F(HttpTestServerTest, AnswersScriptedRoutesAndRecordsRequests) {
  HttpReply created = HttpReply::json(R"({"id":7})", 201);
  // Added to the Content-Type that json() has already set; both are checked below.
  created.headers.push_back({"X-Request-Id", "abc"});
  server_.on("POST", "/v1/items", created);

  // The route was scripted without a query, yet this target matches it: the query is left out of
  // the lookup but kept in the record.
  const auto posted = client_.send(server_.url("/v1/items?page=2"),
                                   {.method = "POST", .body = "name=x", .headers = {"X-Api-Key: secret"}});
  ASSERT_EQ(posted.code, CURLE_OK);
  EXPECT_EQ(posted.status, 201);
  EXPECT_EQ(posted.body, R"({"id":7})");
  EXPECT_THAT(posted.headers, HasSubstr("X-Request-Id: abc\r\n"));
  EXPECT_THAT(posted.headers, HasSubstr("Content-Type: application/json\r\n"));

  // Routes match on method and path; anything else is a 404.
  const auto wrong_method = client_.send(server_.url("/v1/items"));
  const auto unknown_path = client_.send(server_.url("/v1/other"), {.method = "POST", .body = "y"});
  EXPECT_EQ(wrong_method.status, 404);
  EXPECT_EQ(unknown_path.status, 404);

  const auto requests = server_.requests();
  // Three requests, because the two that got a 404 are recorded as well.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v1/items?page=2");
  // The header was sent as "X-Api-Key"; the lookup ignores case.
  EXPECT_EQ(requests[0].header("x-api-key"), "secret");
  EXPECT_EQ(requests[0].header("X-Missing"), "");
  EXPECT_EQ(requests[0].body, "name=x");
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[2].target, "/v1/other");
}

// A HEAD reply states the body's length but carries no body. Read raw, since
// curl quietly drops body bytes that arrive with the headers.
TEST_F(HttpTestServerTest, AnswersHeadWithTheLengthOnly) {
  // HEAD needs a route of its own, since the method is part of the match.
  server_.on("HEAD", "/model.onnx", HttpReply::text("0123456789"));

  const std::string reply =
      exchange_raw(server_.port(), "HEAD /model.onnx HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_THAT(reply, testing::StartsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_THAT(reply, HasSubstr("\r\nContent-Length: 10\r\n"));
  // The reply ends with the blank line after the headers, so none of the ten body bytes were sent.
  EXPECT_THAT(reply, testing::EndsWith("\r\n\r\n"));
}

TEST_F(HttpTestServerTest, UsesScriptedRepliesInOrderThenRepeatsTheLast) {
  server_.on("GET", "/retry", HttpReply::text("busy", 503));
  server_.on("GET", "/retry", HttpReply::text("ok"));

  std::vector<std::pair<long, std::string>> seen;
  for (int i = 0; i < 3; ++i) {
    const auto response = client_.send(server_.url("/retry"));
    ASSERT_EQ(response.code, CURLE_OK);
    seen.emplace_back(response.status, response.body);
    // The first request has to open the connection. The later ones must find it still open, which
    // also shows that a 503 does not end it.
    if (i > 0) {
      EXPECT_EQ(response.new_connections, 0) << "request " << i << " should reuse the connection";
    }
  }
  EXPECT_EQ(seen, (std::vector<std::pair<long, std::string>>{{503, "busy"}, {200, "ok"}, {200, "ok"}}));
}

TEST_F(HttpTestServerTest, SendsChunkedBodiesWithTheScriptedDelay) {
  server_.on("GET", "/slow", HttpReply::chunked({"alpha,", "beta,", "gamma"}, 30ms));

  const auto started = std::chrono::steady_clock::now();
  const auto response = client_.send(server_.url("/slow"));
  const auto elapsed = std::chrono::steady_clock::now() - started;

  ASSERT_EQ(response.code, CURLE_OK);
  EXPECT_THAT(response.headers, HasSubstr("Transfer-Encoding: chunked\r\n"));
  EXPECT_EQ(response.body, "alpha,beta,gamma");
  // Only a lower limit is checked, so a slow machine cannot make this fail.
  EXPECT_GE(elapsed, 60ms) << "two pauses of 30 ms between three chunks";
}

// The reply is held after its first event: what the client has received by
// then shows that events are flushed one by one.
TEST_F(HttpTestServerTest, StreamsServerSentEventsOneByOne) {
  HttpReply stream = HttpReply::sse(
      {{.data = "first"}, {.data = "line 1\nline 2", .event = "update"}, {.data = "[DONE]"}});
  // The server sends the headers and the first event, then waits for release().
  stream.hold_at = 1;
  server_.on("POST", "/v1/chat", stream);

  std::string before_release;
  bool released = false;
  const auto response = client_.send(server_.url("/v1/chat"), {.method = "POST",
                                                               .body = "{}",
                                                               .on_data = [&](std::string_view piece) {
                                                                 // Only the piece received before the release is kept
                                                                 // here. If the server gathered events before
                                                                 // sending, this piece would hold more than the first
                                                                 // one, or nothing would arrive and the request would
                                                                 // time out.
                                                                 if (!released) {
                                                                   before_release += piece;
                                                                   released = true;
                                                                   // Called from within the transfer. It only posts
                                                                   // work to the server thread, so the callback does
                                                                   // not wait for the reply it is letting go.
                                                                   server_.release();
                                                                 }
                                                               }});
  ASSERT_EQ(response.code, CURLE_OK);
  EXPECT_THAT(response.headers, HasSubstr("Content-Type: text/event-stream\r\n"));
  EXPECT_EQ(before_release, "data: first\n\n");
  EXPECT_EQ(response.body,
            "data: first\n\n"
            "event: update\ndata: line 1\ndata: line 2\n\n"
            "data: [DONE]\n\n");
}

TEST_F(HttpTestServerTest, HoldsAReplyUntilReleased) {
  HttpReply held = HttpReply::text("done");
  held.hold_at = 0;
  server_.on("GET", "/held", held);

  // Nothing at all arrives while the reply is held, so the client gives up.
  const auto waiting = client_.send(server_.url("/held"), {.timeout_ms = 200});
  EXPECT_EQ(waiting.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(waiting.headers, "");
  // The request counts although it was not answered, because it is recorded before its reply is
  // written.
  EXPECT_TRUE(server_.wait_for_requests(1));

  server_.release();
  // Sent after the release to the same route, whose reply still has `hold_at` 0; it gets through
  // because a release also covers later replies.
  const auto answered = client_.send(server_.url("/held"));
  ASSERT_EQ(answered.code, CURLE_OK);
  EXPECT_EQ(answered.body, "done");
}

TEST(HttpTestServerShutdown, DropsHeldRepliesWhenDestroyed) {
  auto server = std::make_unique<HttpTestServer>();
  HttpReply held = HttpReply::sse({{.data = "one"}, {.data = "two"}});
  held.hold_at = 1;
  server->on("GET", "/events", held);

  std::promise<void> first_event;
  // The client blocks in a thread of its own so that this thread can destroy the server meanwhile.
  // The URL is captured by value, as the server is gone before the thread ends.
  auto pending = std::async(std::launch::async, [&, url = server->url("/events")] {
    Client client;
    bool seen = false;
    return client.send(url, {.on_data = [&](std::string_view) {
                               // Lets the promise be set once only; a second set_value would
                               // throw.
                               if (!std::exchange(seen, true)) {
                                 first_event.set_value();
                               }
                             }});
  });
  // Makes sure that the reply is really in its hold, with the first event delivered, before the
  // server goes away.
  ASSERT_EQ(first_event.get_future().wait_for(10s), std::future_status::ready);
  server.reset();

  const auto response = pending.get();
  // The chunked body has no closing chunk when the connection drops, so curl reports an error, yet
  // it has already handed over the first event.
  EXPECT_NE(response.code, CURLE_OK);
  EXPECT_NE(response.body.find("data: one"), std::string::npos);
  EXPECT_EQ(response.body.find("data: two"), std::string::npos);
}

// curl waits for "100 Continue" before sending the body; without it this
// request would run into its time limit (the expect wait is longer).
TEST_F(HttpTestServerTest, AcceptsLargeUploadsThatExpectContinue) {
  server_.on("PUT", "/upload", HttpReply::text("stored"));
  // Each index gives a byte of `i * 31` modulo 256, so index 9 gives 279 - 256 = 23. Neighbouring
  // bytes differ and zero bytes occur, so a lost or cut-off part shows up in the comparison below.
  std::string audio(300'000, '\0');
  for (size_t i = 0; i < audio.size(); ++i) {
    audio[i] = static_cast<char>(i * 31);
  }

  const auto response = client_.send(server_.url("/upload"),
                                     {.method = "PUT", .body = audio, .headers = {"Expect: 100-continue"}});
  ASSERT_EQ(response.code, CURLE_OK);
  EXPECT_EQ(response.body, "stored");
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, audio);
}

}  // namespace
}  // namespace orvane::test
