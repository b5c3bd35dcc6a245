#include "asr/local/net_download_transport.h"

#include <chrono>
#include <utility>

#include "net/http_client.h"

namespace orvane::asr::local {
namespace {

constexpr const char* kUserAgent = "OrvaneDesktop/0.2 (+https://github.com/orvane/orvane-desktop)";

class NetBody final : public DownloadBody {
 public:
  explicit NetBody(net::HttpBodyStream stream) : stream_(std::move(stream)) {}

  boost::asio::awaitable<BodyChunk> next_chunk() override {
    auto chunk = co_await stream_.next_chunk();
    if (!chunk) co_return BodyError{chunk.error().message()};
    if (!*chunk) co_return BodyEnd{};
    co_return std::move(**chunk);
  }

 private:
  net::HttpBodyStream stream_;
};

class NetDownloadTransport final : public DownloadTransport {
 public:
  explicit NetDownloadTransport(std::string server) : server_(std::move(server)) {}

  boost::asio::awaitable<Result<DownloadReply>> head(std::string url) override {
    auto client = new_client();
    if (!client) co_return std::unexpected(client.error());
    net::HttpRequest request;
    request.method = "HEAD";
    request.url = std::move(url);
    auto response = co_await (*client)->send(std::move(request));
    if (!response) co_return std::unexpected(response.error().message());
    DownloadReply reply;
    reply.status = response->status;
    reply.content_length = response->header("Content-Length");
    co_return reply;
  }

  boost::asio::awaitable<Result<DownloadReply>> get(std::string url, std::optional<std::uint64_t> from) override {
    auto client = new_client();
    if (!client) co_return std::unexpected(client.error());
    net::HttpRequest request;
    request.url = std::move(url);
    if (from) request.headers.push_back({"Range", "bytes=" + std::to_string(*from) + "-"});
    auto stream = co_await (*client)->send_streaming(std::move(request));
    if (!stream) co_return std::unexpected(stream.error().message());
    DownloadReply reply;
    reply.status = stream->head().status;
    reply.content_length = net::find_header(stream->head().headers, "Content-Length");
    reply.content_range = net::find_header(stream->head().headers, "Content-Range");
    reply.body = std::make_unique<NetBody>(std::move(*stream));
    co_return reply;
  }

 private:
  // Each request gets a client of its own.
  Result<std::shared_ptr<net::HttpClient>> new_client() const {
    net::HttpClientOptions options;
    options.default_headers = {{"Referer", server_ + "/"}, {"User-Agent", kUserAgent}};
    options.proxy = net::NoProxy{};
    options.connect_timeout = std::chrono::seconds(30);
    options.read_timeout = std::chrono::seconds(60);
    options.max_redirects = 10;
    return net::HttpClient::build(std::move(options));
  }

  std::string server_;
};

}  // namespace

std::shared_ptr<DownloadTransport> make_download_transport(std::string server) {
  return std::make_shared<NetDownloadTransport>(std::move(server));
}

}  // namespace orvane::asr::local
