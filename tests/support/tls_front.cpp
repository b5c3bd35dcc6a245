#include "support/tls_front.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>

#include "support/loopback_listener.h"

namespace orvane::test {

namespace tls_front {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

// Copies `from` to `to` until either side ends.
template <class From, class To>
asio::awaitable<void> pump(From& from, To& to) {
  std::array<char, 16 * 1024> buffer{};
  boost::system::error_code error;
  for (;;) {
    const std::size_t read = co_await from.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, error));
    if (error || read == 0) co_return;
    co_await asio::async_write(to, asio::buffer(buffer.data(), read), asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;
  }
}

}  // namespace tls_front

struct TlsFront::Impl {
  Impl(const TestCertificates& certificates, std::uint16_t port)
      : tls(server_context(certificates)),
        backend_port(port),
        listener([this](tls_front::tcp::socket socket) { return relay(std::move(socket)); }) {}

  static boost::asio::ssl::context server_context(const TestCertificates& certificates) {
    boost::asio::ssl::context context(boost::asio::ssl::context::tls_server);
    context.use_certificate_chain_file(certificates.cert_file().string());
    context.use_private_key_file(certificates.key_file().string(), boost::asio::ssl::context::pem);
    return context;
  }

  boost::asio::awaitable<void> relay(tls_front::tcp::socket client) {
    namespace asio = boost::asio;
    using namespace tls_front;
    asio::ssl::stream<tcp::socket> secure(std::move(client), tls);
    boost::system::error_code error;
    co_await secure.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;
    tcp::socket backend(secure.get_executor());
    const tcp::endpoint plain(asio::ip::address_v4::loopback(), backend_port);
    co_await backend.async_connect(plain, asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;
    co_await (pump(secure, backend) || pump(backend, secure));
  }

  boost::asio::ssl::context tls;
  std::uint16_t backend_port;
  LoopbackListener listener;
};

TlsFront::TlsFront(const TestCertificates& certificates, std::uint16_t backend_port)
    : impl_(std::make_unique<Impl>(certificates, backend_port)) {}

TlsFront::~TlsFront() = default;

std::string TlsFront::url(std::string_view path_and_query) const {
  return "https://localhost:" + std::to_string(impl_->listener.port()) + std::string(path_and_query);
}

}  // namespace orvane::test
