/*
 * Drives HttpClient against a local HttpTestServer, from plain requests to redirects, uploads,
 * streaming, cancellation and the sorting of transport failures. A test scripts the server's
 * replies, builds a client with make_client and runs coroutines on a two-worker Runtime. run_task
 * blocks until the result is there; spawn is used where the test must act while a request is under
 * way. A reply with hold_at set stalls the server at a known point, so the order of events rests
 * on signals and not on sleeps. The response is then often compared with what the server recorded.
 */
#include "net/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "core/runtime/oneshot.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"
#include "net/run_task.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace orvane::net {
namespace {

using namespace std::chrono_literals;
using boost::asio::awaitable;
using core::runtime::Runtime;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::run_task;
using testing::two_workers;
using test::HttpReply;
using test::HttpTestServer;

// The proxy choice is overwritten last, whatever the caller passed, so proxy settings on the
// machine cannot divert these tests. If build fails, value() throws and the test fails at once.
std::shared_ptr<HttpClient> make_client(HttpClientOptions options = {}) {
  options.proxy = NoProxy{};
  return HttpClient::build(std::move(options)).value();
}

// Client and request are taken by value, so the coroutine's frame owns them until it ends. A
// caller's lambda may then hand over temporaries, and a request captured by reference is copied
// and can be sent again.
awaitable<std::expected<HttpResponse, HttpError>> send_on(std::shared_ptr<HttpClient> client, HttpRequest request) {
  co_return co_await client->send(std::move(request));
}

TEST(HttpClient, SendsHeadersAndBodyAsGivenAndReadsTheResponse) {
  HttpTestServer server;
  server.on("POST", "/v1/chat", HttpReply::json(R"({"ok":true})", 201));
  Runtime runtime(two_workers());
  // X-App-Platform is set both here and on the request to show which one wins; X-App-Version is
  // set only here to show that defaults are added.
  auto client = make_client({.default_headers = {{"X-App-Version", "0.7.8"}, {"X-App-Platform", "windows"}}});
  HttpRequest request{.method = "POST",
                      .url = server.url("/v1/chat?x=1"),
                      .headers = {{"X-App-Platform", "linux-test"}, {"Authorization", "Bearer k"}},
                      .body = "plain body"};
  auto response = run_task(runtime, [&] { return send_on(client, request); });
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(response->body, R"({"ok":true})");
  EXPECT_EQ(response->header("content-type"), "application/json");

  const auto recorded = server.requests().at(0);
  // The reply was registered under the bare path, but the query string must still reach the server
  // untouched.
  EXPECT_EQ(recorded.target, "/v1/chat?x=1");
  EXPECT_EQ(recorded.body, "plain body");
  EXPECT_EQ(recorded.header("X-App-Version"), "0.7.8");
  EXPECT_EQ(recorded.header("X-App-Platform"), "linux-test");  // the request's own value wins
  EXPECT_EQ(recorded.header("Authorization"), "Bearer k");
  // Nothing the caller did not ask for.
  EXPECT_EQ(recorded.header("Content-Type"), "");
  EXPECT_EQ(recorded.header("Expect"), "");
}

TEST(HttpClient, MethodsRangesAndRedirects) {
  HttpTestServer server;
  server.on("HEAD", "/model.onnx", HttpReply::text("0123456789"));
  server.on("GET", "/model.onnx",
            HttpReply{.status = 206, .headers = {{"Content-Range", "bytes 4-9/10"}}, .body = "456789"});
  server.on("GET", "/old", HttpReply{.status = 302, .headers = {{"Location", "/new"}}});
  server.on("GET", "/new", HttpReply::text("moved here"));
  server.on("DELETE", "/item", HttpReply{.status = 204});
  Runtime runtime(two_workers());
  auto client = make_client();
  auto head = run_task(runtime, [&] { return send_on(client, {.method = "HEAD", .url = server.url("/model.onnx")}); });
  ASSERT_TRUE(head);
  // The length describes the ten bytes a GET would have carried, while a HEAD response has no
  // body, so the client must not wait for those bytes.
  EXPECT_EQ(head->header("Content-Length"), "10");
  EXPECT_EQ(head->body, "");

  auto part = run_task(runtime, [&] {
    return send_on(client, {.url = server.url("/model.onnx"), .headers = {{"Range", "bytes=4-"}}});
  });
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, "456789");
  // The 206 reply is scripted and does not depend on the request, so the recorded header is what
  // proves the range was sent. Index 1 is this request, as the HEAD came first.
  EXPECT_EQ(server.requests().at(1).header("Range"), "bytes=4-");

  auto moved = run_task(runtime, [&] { return send_on(client, {.url = server.url("/old")}); });
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 200);
  EXPECT_EQ(moved->body, "moved here");
  // The response's url is the address that finally answered, not the one asked for.
  EXPECT_EQ(moved->url, server.url("/new"));

  // A limit of zero hands back the 302 as an ordinary response; it is not treated as an error for
  // too many redirects.
  auto not_followed = make_client({.max_redirects = 0});
  auto as_is = run_task(runtime, [&] { return send_on(not_followed, {.url = server.url("/old")}); });
  ASSERT_TRUE(as_is);
  EXPECT_EQ(as_is->status, 302);

  auto deleted = run_task(runtime, [&] { return send_on(client, {.method = "DELETE", .url = server.url("/item")}); });
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->status, 204);

  // One request can keep a following client from following.
  auto one_hop = run_task(runtime, [&] { return send_on(client, {.url = server.url("/old"), .follow_redirects = false}); });
  ASSERT_TRUE(one_hop);
  EXPECT_EQ(one_hop->status, 302);
}

TEST(HttpClient, PinnedAddressesReplaceTheNamesLookUp) {
  HttpTestServer server;
  server.on("GET", "/pinned", HttpReply::text("reached"));
  Runtime runtime(two_workers());
  auto client = make_client();
  // ".invalid" never resolves: only the pin can bring the request to the server.
  const std::string port = std::to_string(server.port());
  // A pin has the form host:port:address, and its host and port repeat those of the URL.
  const net::HttpRequest request{.url = "http://pinned.invalid:" + port + "/pinned",
                                 .resolve = {"pinned.invalid:" + port + ":127.0.0.1"}};
  auto pinned = run_task(runtime, [&] { return send_on(client, request); });
  ASSERT_TRUE(pinned) << pinned.error().message();
  EXPECT_EQ(pinned->body, "reached");
  // The pin changes only the address connected to; the Host header keeps the name from the URL.
  EXPECT_EQ(server.requests().at(0).header("Host"), "pinned.invalid:" + port);
}

TEST(HttpClient, MultipartBodyCarriesFieldsAndFiles) {
  HttpTestServer server;
  server.on("POST", "/upload", HttpReply::text("ok"));
  test::TempDir dir;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the upload reads it.
  std::ofstream(dir / "clip.wav") << "RIFFdata";
  Runtime runtime(two_workers());
  auto client = make_client();
  HttpRequest request{.method = "POST", .url = server.url("/upload")};
  // One part takes its content from memory, the other from disk. The file_name given here replaces
  // the name on disk, so the server sees audio.wav and not clip.wav.
  request.multipart = {{.name = "model", .data = "whisper-1"},
                       {.name = "file", .file_path = (dir / "clip.wav").string(), .file_name = "audio.wav",
                        .content_type = "audio/wav"}};
  auto response = run_task(runtime, [&] { return send_on(client, request); });
  ASSERT_TRUE(response) << response.error().message();
  const auto recorded = server.requests().at(0);
  EXPECT_THAT(recorded.header("Content-Type"), HasSubstr("multipart/form-data; boundary="));
  EXPECT_THAT(recorded.body, HasSubstr("name=\"model\"\r\n\r\nwhisper-1"));
  EXPECT_THAT(recorded.body, HasSubstr("name=\"file\"; filename=\"audio.wav\"\r\nContent-Type: audio/wav\r\n\r\nRIFFdata"));

  // Each send worked on a copy, so the same request can be reused with only the path changed. A
  // file that cannot be read gives a builder error, the kind also used for a bad method or header
  // value.
  request.multipart[1].file_path = (dir / "missing.wav").string();
  auto missing = run_task(runtime, [&] { return send_on(client, request); });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, HttpErrorKind::builder);
}

TEST(HttpClient, StreamedBodyArrivesPieceByPieceBeforeTheResponseEnds) {
  HttpTestServer server;
  auto reply = HttpReply::sse({{.data = "first"}, {.data = "second"}});
  // The server sends the first event and keeps the second until release() is called.
  reply.hold_at = 1;
  server.on("POST", "/stream", reply);
  Runtime runtime(two_workers());
  auto client = make_client();
  // The channel brings the first chunk out while the task is still running. Joining the task
  // instead would deadlock, since it cannot finish before the release that comes after.
  auto [first_seen_tx, first_seen_rx] = core::runtime::oneshot<std::string>();
  auto task = runtime.spawn([&, tx = std::move(first_seen_tx)]() mutable -> awaitable<std::string> {
    HttpRequest request{.method = "POST", .url = server.url("/stream")};
    auto stream = co_await client->send_streaming(std::move(request));
    if (!stream) co_return stream.error().message();
    // The result has two layers: the outer one reports a failure, the inner one is empty at the
    // end of the body. Both must be checked before the chunk is read.
    auto first = co_await stream->next_chunk();
    (void)std::move(tx).send(first && *first ? **first : "error");
    // read_all returns only what has not been consumed yet, so the joined result below holds the
    // second event alone.
    auto rest = co_await stream->read_all();
    co_return rest ? *rest : rest.error().message();
  });
  // The first event is delivered while the server still holds the second.
  EXPECT_EQ(first_seen_rx.recv().value(), "data: first\n\n");
  server.release();
  EXPECT_EQ(std::move(task).join().value(), "data: second\n\n");
}

TEST(HttpClient, LargeBodyReadSlowlyArrivesWholeAndInOrder) {
  HttpTestServer server;
  std::vector<std::string> chunks;
  std::string expected;
  // 300 chunks of 16 KiB make 4,915,200 bytes. Neighbouring chunks use different letters, a to z
  // and round again, so a lost or swapped chunk changes the text.
  for (int i = 0; i < 300; ++i) {
    const char letter = static_cast<char>('a' + i % 26);
    expected.append(16 * 1024, letter);
    chunks.emplace_back(16 * 1024, letter);
  }
  server.on("GET", "/big", HttpReply::chunked(chunks));
  Runtime runtime(two_workers());
  auto client = make_client();
  auto body = run_task(runtime, [&]() -> awaitable<std::string> {
    HttpRequest request{.url = server.url("/big")};
    auto stream = co_await client->send_streaming(std::move(request));
    std::string all;
    while (stream) {
      auto chunk = co_await stream->next_chunk();
      // A failure and the regular end both leave the loop; a body cut short by an error is then
      // caught by the size comparison.
      if (!chunk || !*chunk) break;
      all += **chunk;
    }
    co_return all;
  });
  EXPECT_EQ(body.size(), expected.size());
  // Comparing to a bool keeps a mismatch from printing megabytes of text; the size check above
  // gives the readable hint.
  EXPECT_TRUE(body == expected);
}

TEST(HttpClient, AbortingTheTaskCancelsWaitingAndStreamingRequests) {
  HttpTestServer server;
  server.on("GET", "/held", HttpReply{.status = 200, .body = "late", .hold_at = 0});
  auto streaming = HttpReply::chunked({"one", "two"});
  // The first chunk goes out and the second is held, so the reader can be aborted between the two.
  streaming.hold_at = 1;
  server.on("GET", "/stream", streaming);
  server.on("GET", "/after", HttpReply::text("still works"));
  Runtime runtime(two_workers());
  auto client = make_client();

  // Waiting for the head.
  auto waiting = runtime.spawn([&]() -> awaitable<void> {
    HttpRequest request{.url = server.url("/held")};
    (void)co_await client->send(std::move(request));
  });
  // Without this wait the abort could hit a task that has not sent anything yet, and cancelling a
  // request in flight would go untested.
  ASSERT_TRUE(server.wait_for_requests(1));
  waiting.abort();
  EXPECT_EQ(std::move(waiting).join().error().kind, core::runtime::JoinError::Kind::aborted);

  // In the middle of the body.
  auto [got_first_tx, got_first_rx] = core::runtime::oneshot<bool>();
  auto reading = runtime.spawn([&, tx = std::move(got_first_tx)]() mutable -> awaitable<void> {
    HttpRequest request{.url = server.url("/stream")};
    auto stream = co_await client->send_streaming(std::move(request));
    (void)co_await stream->next_chunk();
    (void)std::move(tx).send(true);
    (void)co_await stream->next_chunk();  // held by the server
  });
  // The signal is sent after the first chunk was read, so the abort comes when the head and part
  // of the body have already arrived.
  ASSERT_TRUE(got_first_rx.recv().value());
  reading.abort();
  EXPECT_EQ(std::move(reading).join().error().kind, core::runtime::JoinError::Kind::aborted);

  // Uses the same client once more, to show that two aborted requests do not block later ones.
  auto after = run_task(runtime, [&] { return send_on(client, {.url = server.url("/after")}); });
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, "still works");
}

TEST(HttpClient, TransportFailuresAreClassified) {
  HttpTestServer server;
  server.on("GET", "/held", HttpReply{.status = 200, .hold_at = 0});
  Runtime runtime(two_workers());
  auto client = make_client();

  // The limit is set on this one request. The key in its query is there to see how the URL is
  // shown in the error: the parameter name stays and its value becomes ***.
  auto timed_out = run_task(runtime, [&] {
    return send_on(client, {.url = server.url("/held?api_key=sk-live-123"), .timeout = 300ms});
  });
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().kind, HttpErrorKind::timeout);
  EXPECT_THAT(timed_out.error().message(), HasSubstr("for url (http://127.0.0.1:"));
  EXPECT_THAT(timed_out.error().message(), HasSubstr("api_key=***"));
  EXPECT_THAT(timed_out.error().message(), Not(HasSubstr("sk-live-123")));

  const auto closed_port = HttpTestServer().port();  // listening no more once destroyed
  auto refused = run_task(runtime, [&] {
    return send_on(client, {.url = "http://127.0.0.1:" + std::to_string(closed_port) + "/"});
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, HttpErrorKind::connect);

  // A method with a space would alter the request line, so it is rejected as a builder error.
  auto bad_method = run_task(runtime, [&] { return send_on(client, {.method = "GET /x", .url = server.url("/")}); });
  ASSERT_FALSE(bad_method);
  EXPECT_EQ(bad_method.error().kind, HttpErrorKind::builder);

  // A line break inside a value would start a second header on the wire, so the whole request is
  // refused, not just that header.
  auto injected = run_task(runtime, [&] {
    return send_on(client, {.url = server.url("/"), .headers = {{"X-Note", "a\r\nInjected: yes"}}});
  });
  ASSERT_FALSE(injected);
  EXPECT_EQ(injected.error().kind, HttpErrorKind::builder);
}

TEST(HttpClient, ARequestKeepsItsPoolAliveAfterTheClientIsDropped) {
  HttpTestServer server;
  server.on("GET", "/held", HttpReply{.status = 200, .body = "done", .hold_at = 0});
  Runtime runtime(two_workers());
  auto client = make_client();
  // The task captures a raw pointer on purpose: a shared_ptr here would keep the client alive and
  // the test would prove nothing.
  auto held = runtime.spawn([raw = client.get(), url = server.url("/held")]() -> awaitable<std::string> {
    HttpRequest request{.url = url};
    auto response = co_await raw->send(std::move(request));
    co_return response ? response->body : response.error().message();
  });
  // The request must be under way before the client is dropped, because the task still needs the
  // raw pointer to start it.
  ASSERT_TRUE(server.wait_for_requests(1));
  client.reset();
  server.release();
  EXPECT_EQ(std::move(held).join().value(), "done");
}

}  // namespace
}  // namespace orvane::net
