// Requests per second and latency of the shared HTTP client over loopback,
// against plain libcurl with one reused handle as the baseline.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "core/runtime/runtime.h"
#include "net/http_client.h"
#include "support/http_test_server.h"

namespace orvane::bench::http_client {

using namespace orvane;

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_PlainCurl(benchmark::State& state) {
  test::HttpTestServer server;
  server.on("GET", "/ping", test::HttpReply::text(std::string(static_cast<std::size_t>(state.range(0)), 'x')));
  CURL* curl = curl_easy_init();
  const std::string url = server.url("/ping");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  for (auto _ : state) {
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("request failed");
  }
  curl_easy_cleanup(curl);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCurl)->Arg(16)->Arg(64 * 1024)->UseRealTime();

// One request per task, awaited from the benchmark thread: what a caller
// pays end to end, runtime hand-off included.
void BM_SharedClient(benchmark::State& state) {
  test::HttpTestServer server;
  server.on("GET", "/ping", test::HttpReply::text(std::string(static_cast<std::size_t>(state.range(0)), 'x')));
  core::runtime::Runtime runtime(core::runtime::RuntimeOptions{.worker_threads = 2});
  net::HttpClientOptions options;
  options.proxy = net::NoProxy{};
  auto client = net::HttpClient::build(std::move(options)).value();
  const std::string url = server.url("/ping");
  for (auto _ : state) {
    auto response = runtime.spawn([&]() { return client->send(net::HttpRequest{.url = url}); }).join();
    if (!response || !*response) state.SkipWithError("request failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharedClient)->Arg(16)->Arg(64 * 1024)->UseRealTime();

// A hundred requests one after another inside one task: the client's own
// cost without the hand-off between the benchmark thread and the runtime.
void BM_SharedClientInOneTask(benchmark::State& state) {
  test::HttpTestServer server;
  server.on("GET", "/ping", test::HttpReply::text("pong"));
  core::runtime::Runtime runtime(core::runtime::RuntimeOptions{.worker_threads = 2});
  net::HttpClientOptions options;
  options.proxy = net::NoProxy{};
  auto client = net::HttpClient::build(std::move(options)).value();
  const std::string url = server.url("/ping");
  for (auto _ : state) {
    auto sent = runtime.spawn([&]() -> boost::asio::awaitable<int> {
      int ok = 0;
      for (int i = 0; i < 100; ++i) {
        net::HttpRequest request{.url = url};
        ok += (co_await client->send(std::move(request))).has_value() ? 1 : 0;
      }
      co_return ok;
    }).join();
    if (!sent || *sent != 100) state.SkipWithError("request failed");
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_SharedClientInOneTask)->UseRealTime();

// Eight requests in flight at once on one client.
void BM_SharedClientParallel(benchmark::State& state) {
  test::HttpTestServer server;
  server.on("GET", "/ping", test::HttpReply::text("pong"));
  core::runtime::Runtime runtime(core::runtime::RuntimeOptions{.worker_threads = 2});
  net::HttpClientOptions options;
  options.proxy = net::NoProxy{};
  auto client = net::HttpClient::build(std::move(options)).value();
  const std::string url = server.url("/ping");
  for (auto _ : state) {
    std::vector<core::runtime::TaskHandle<std::expected<net::HttpResponse, net::HttpError>>> tasks;
    for (int i = 0; i < 8; ++i) tasks.push_back(runtime.spawn([&]() { return client->send(net::HttpRequest{.url = url}); }));
    for (auto& task : tasks) (void)std::move(task).join();
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_SharedClientParallel)->UseRealTime();

}  // namespace orvane::bench::http_client
