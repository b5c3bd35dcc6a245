/*
 * Provides proxies for tests: real squid and dante daemons run as child processes, and an
 * in-process proxy speaking HTTP CONNECT, plain HTTP forwarding and SOCKS5. The daemons get a
 * config file in a temporary folder and a port found beforehand, and count as started once a TCP
 * connection to that port succeeds. The in-process proxy runs its connections as coroutines on the
 * listener's one background thread: it reads the client's request, records the target, connects
 * upstream and then copies bytes both ways. The test thread reads the recorded targets under a
 * mutex and the connection count through an atomic.
 */
#include "support/proxy_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "core/base64.h"
#include "support/loopback_listener.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

namespace orvane::test {

namespace asio = boost::asio;
using asio::ip::tcp;
namespace fs = std::filesystem;

namespace {

const asio::ip::address kLoopbackV4 = asio::ip::make_address("127.0.0.1");

// Binds port 0 so that the kernel picks a number. The acceptor closes on return, which leaves the
// port for the daemon to bind.
std::uint16_t free_port(const asio::ip::address& host) {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(host, 0));
  return acceptor.local_endpoint().port();
}

// A trial connection, closed again on return; the daemon sees it as a client that sends nothing.
bool accepts_connections(const asio::ip::address& host, std::uint16_t port) {
  asio::io_context io;
  tcp::socket socket(io);
  boost::system::error_code error;
  socket.connect(tcp::endpoint(host, port), error);
  return !error;
}

// Starts `argv` with its output discarded; waits until it listens on `port`.
int start_daemon(const std::vector<std::string>& argv, const asio::ip::address& host, std::uint16_t port) {
  const pid_t pid = ::fork();
  // The child leads a process group of its own, which lets stop_daemon() signal the daemon
  // together with its helpers.
  if (pid == 0) {
    ::setpgid(0, 0);
    std::FILE* null = std::fopen("/dev/null", "w");
    ::dup2(::fileno(null), 1);
    ::dup2(::fileno(null), 2);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    // execv finds the end of the argument list by this null pointer.
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  const auto deadline = deadline_after(std::chrono::seconds(20));
  while (!accepts_connections(host, port)) {
    // Besides the time limit, this notices a child that has already ended: a failed execv exits
    // with 127, waitpid then returns the pid, and the test fails at once instead of polling on
    // until the deadline.
    if (std::chrono::steady_clock::now() > deadline || ::waitpid(pid, nullptr, WNOHANG) == pid) {
      throw std::runtime_error("proxy did not start: " + argv[0]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return pid;
}

void stop_daemon(int pid) {
  // With pid 0 the kill below would signal the test's own process group.
  if (pid <= 0) return;
  ::kill(-pid, SIGKILL);  // the daemon and the helpers it started, in its own process group
  ::waitpid(pid, nullptr, 0);
}

// Hashes the password in the Apache MD5 form, which squid's basic_ncsa_auth can check. The
// password is placed inside single quotes in a shell command, so it must not contain one. openssl
// ends its output with a newline, which has to go because the caller builds a `user:hash` line
// from the result.
std::string apr1_hash(const std::string& password) {
  const std::string command = "openssl passwd -apr1 -salt orvanets '" + password + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::array<char, 256> buffer{};
  std::string hash;
  while (std::fgets(buffer.data(), buffer.size(), pipe)) hash += buffer.data();
  ::pclose(pipe);
  while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
  return hash;
}

// Files the daemons read after dropping privileges: readable by all.
void make_readable(const fs::path& dir) {
  // Amounts to mode 0755: others may list and enter the folder but not write to it.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
}

}  // namespace

// Holds the folder with the config and password files, which lasts as long as the proxy object.
struct SquidProxy::Files {
  TempDir dir;
};

SquidProxy::SquidProxy(std::optional<ProxyCredentials> credentials, std::string listen_address)
    : files_(std::make_unique<Files>()), listen_address_(std::move(listen_address)) {
  const auto address = asio::ip::make_address(listen_address_);
  // The port is looked for on the very address squid will bind, since a port may be free on one
  // address and taken on another.
  port_ = free_port(address);
  make_readable(files_->dir.path());
  std::ofstream config(files_->dir / "squid.conf");
  config << "http_port " << host() << ":" << port_ << "\n"
         << "pid_filename none\ncache_log /dev/null\naccess_log none\ncache deny all\ncache_mem 1 MB\n"
         << "visible_hostname orvane-test-squid\nshutdown_lifetime 0 seconds\n";
  if (credentials) {
    // The temporary stream is destroyed at the end of this statement, so the password file is
    // complete on disk before squid starts.
    std::ofstream(files_->dir / "passwords") << credentials->user << ":" << apr1_hash(credentials->password) << "\n";
    // squid applies the first http_access rule that matches, so the allow line for authenticated
    // users has to come before `deny all`.
    config << "auth_param basic program /usr/lib/squid/basic_ncsa_auth " << (files_->dir / "passwords").string() << "\n"
           << "auth_param basic realm orvane-test\nacl authenticated proxy_auth REQUIRED\n"
           << "http_access allow authenticated\nhttp_access deny all\n";
  } else {
    config << "http_access allow all\n";
  }
  // Flushes the config; without this squid could read a file that is still partly in the stream's
  // buffer.
  config.close();
  // `-N` keeps squid in the foreground, so the forked pid stays that of the daemon and can be
  // killed later.
  pid_ = start_daemon({"/usr/sbin/squid", "-N", "-f", (files_->dir / "squid.conf").string()}, address, port_);
}

std::string SquidProxy::host() const {
  return listen_address_.find(':') != std::string::npos ? "[" + listen_address_ + "]" : listen_address_;
}

// The daemon is stopped in the destructor body, before the members, and with them its folder, are
// destroyed.
SquidProxy::~SquidProxy() { stop_daemon(pid_); }

struct DanteProxy::Files {
  TempDir dir;
};

DanteProxy::DanteProxy() : files_(std::make_unique<Files>()) {
  port_ = free_port(kLoopbackV4);
  make_readable(files_->dir.path());
  // `internal` is the address clients connect to and `external` the one outgoing connections leave
  // from. Clients need no login, and the rules admit only loopback clients and the connect
  // command.
  std::ofstream(files_->dir / "danted.conf") << "logoutput: /dev/null\n"
                                              << "internal: 127.0.0.1 port = " << port_ << "\n"
                                              << "external: 127.0.0.1\n"
                                              << "clientmethod: none\nsocksmethod: none\n"
                                              << "user.privileged: root\nuser.unprivileged: nobody\n"
                                              << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                                              << "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 command: connect }\n";
  pid_ = start_daemon({"/usr/sbin/danted", "-f", (files_->dir / "danted.conf").string(), "-p",
                       (files_->dir / "danted.pid").string()},
                      kLoopbackV4, port_);
}

DanteProxy::~DanteProxy() { stop_daemon(pid_); }

// ---------------------------------------------------------------------------

struct TestProxy::Impl {
  // make_tls() reads the member `options`, not the moved-from parameter, which relies on `options`
  // being declared before `tls`. The listener may call serve() from its own thread before this
  // constructor returns.
  explicit Impl(TestProxyOptions given)
      : options(std::move(given)),
        tls(make_tls(options)),
        listener([this](tcp::socket socket) { return serve(std::move(socket)); }) {}

  static std::optional<asio::ssl::context> make_tls(const TestProxyOptions& options) {
    // Without a certificate file there is no TLS context, and serve() talks to the client in the
    // clear.
    if (options.tls_cert_file.empty()) return std::nullopt;
    asio::ssl::context context(asio::ssl::context::tls_server);
    context.use_certificate_chain_file(options.tls_cert_file);
    context.use_private_key_file(options.tls_key_file, asio::ssl::context::pem);
    return context;
  }

  asio::awaitable<void> serve(tcp::socket client) {
    // Counted before anything is read, so silent, refused and failed connections count too.
    ++connection_count;
    if (options.silent) {
      std::array<char, 256> sink{};
      // Reads and drops what the client sends without ever answering. The loop ends when a read
      // throws, for instance because the client hung up.
      for (;;) co_await client.async_read_some(asio::buffer(sink), asio::use_awaitable);
    }
    // TLS is tested first, so with a certificate set the connection is handled as HTTP whatever
    // `protocol` says.
    if (tls) {
      auto secure = std::make_shared<asio::ssl::stream<tcp::socket>>(std::move(client), *tls);
      co_await secure->async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
      co_await serve_connect(std::move(secure));
    } else if (options.protocol == TestProxyOptions::Protocol::http_connect) {
      co_await serve_connect(std::make_shared<tcp::socket>(std::move(client)));
    } else {
      co_await serve_socks5(std::move(client));
    }
  }

  template <class Stream>
  asio::awaitable<void> serve_connect(std::shared_ptr<Stream> shared_client) {
    Stream& client = *shared_client;
    asio::streambuf buffer;
    const std::size_t header_end = co_await asio::async_read_until(client, buffer, "\r\n\r\n", asio::use_awaitable);
    // The read may have fetched bytes past the blank line; header_end counts only up to and
    // including it.
    std::string head(asio::buffers_begin(buffer.data()), asio::buffers_begin(buffer.data()) + static_cast<std::ptrdiff_t>(header_end));
    buffer.consume(header_end);
    const auto first_space = head.find(' ');
    // For `CONNECT example.com:443 HTTP/1.1` the spaces are at 7 and 23, so 23 - 7 - 1 = 15
    // characters give `example.com:443`.
    std::string target = head.substr(first_space + 1, head.find(' ', first_space + 1) - first_space - 1);
    // Other methods carry a full URL and go to forward(); the fixed reply and the credentials
    // below apply to CONNECT only.
    if (!head.starts_with("CONNECT ")) {
      co_await forward(shared_client, head, first_space, target);
      co_return;
    }
    // Recorded before any refusal, so targets() also lists tunnels that were answered with the
    // fixed reply or a 407.
    record(target);
    if (options.fixed_reply) {
      co_await asio::async_write(client, asio::buffer(*options.fixed_reply), asio::use_awaitable);
      co_return;
    }
    if (options.credentials) {
      // The whole header line is compared, with its exact spelling and line end. For `user` and
      // `pass` it is `Proxy-Authorization: Basic dXNlcjpwYXNz`.
      const std::string expected =
          "Proxy-Authorization: Basic " + core::base64_encode(options.credentials->user + ":" + options.credentials->password) + "\r\n";
      if (head.find(expected) == std::string::npos) {
        const std::string refusal = "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n";
        co_await asio::async_write(client, asio::buffer(refusal), asio::use_awaitable);
        co_return;
      }
    }
    const auto colon = target.rfind(':');
    // open() takes the host by reference to a temporary, which lives until this full expression
    // ends. Keeping the awaitable and awaiting it in a later statement would leave that reference
    // dangling.
    tcp::socket upstream = co_await open(target.substr(0, colon), static_cast<std::uint16_t>(std::stoi(target.substr(colon + 1))));
    const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
    co_await asio::async_write(client, asio::buffer(established), asio::use_awaitable);
    auto shared_upstream = std::make_shared<tcp::socket>(std::move(upstream));
    // One direction runs as a coroutine of its own and the other is awaited here. Both hold shared
    // pointers to the two streams, so neither stream is destroyed while the slower direction still
    // uses it.
    asio::co_spawn(listener.context(), pump(shared_upstream, shared_client), asio::detached);
    co_await pump(shared_client, shared_upstream);
  }

  // A plain request (without body) to an http:// URL, as a forward proxy takes it: sent on
  // to the server in origin form, the answer relayed back.
  template <class Stream>
  asio::awaitable<void> forward(std::shared_ptr<Stream> client, const std::string& head, std::size_t first_space,
                                const std::string& url) {
    const auto authority_start = url.find("://") + 3;
    const auto path_start = url.find('/', authority_start);
    const std::string authority = url.substr(authority_start, path_start - authority_start);
    record(authority);
    const auto colon = authority.rfind(':');
    tcp::socket upstream = co_await open(authority.substr(0, colon), static_cast<std::uint16_t>(std::stoi(authority.substr(colon + 1))));
    const std::string origin_form = head.substr(0, first_space + 1) + url.substr(path_start) +
                                    head.substr(first_space + 1 + url.size());
    co_await asio::async_write(upstream, asio::buffer(origin_form), asio::use_awaitable);
    auto shared_upstream = std::make_shared<tcp::socket>(std::move(upstream));
    asio::co_spawn(listener.context(), pump(shared_upstream, client), asio::detached);
    co_await pump(client, shared_upstream);
  }

  // Plays the server side of SOCKS5: method choice, optional login, request, reply, then relaying.
  // Fields are read at their exact lengths, so bytes the client sends early stay in the socket for
  // the next step.
  asio::awaitable<void> serve_socks5(tcp::socket client) {
    std::array<std::uint8_t, 2> greeting{};
    co_await asio::async_read(client, asio::buffer(greeting), asio::use_awaitable);
    // The second greeting byte says how many method bytes follow.
    std::vector<std::uint8_t> methods(greeting[1]);
    co_await asio::async_read(client, asio::buffer(methods), asio::use_awaitable);
    // Method 0x02 is user name and password, 0x00 no login. If the client does not offer the one
    // wanted here, it gets 0xFF, meaning no acceptable method, and the connection ends.
    const std::uint8_t wanted = options.credentials ? 0x02 : 0x00;
    const bool offered = std::find(methods.begin(), methods.end(), wanted) != methods.end();
    std::array<std::uint8_t, 2> choice{0x05, static_cast<std::uint8_t>(offered ? wanted : 0xFF)};
    co_await asio::async_write(client, asio::buffer(choice), asio::use_awaitable);
    if (!offered) co_return;
    if (options.credentials) {
      std::array<std::uint8_t, 2> version_and_length{};
      co_await asio::async_read(client, asio::buffer(version_and_length), asio::use_awaitable);
      // The name and the password are each preceded by one length byte, so the buffers are sized
      // first and then filled completely.
      std::string user(version_and_length[1], '\0');
      co_await asio::async_read(client, asio::buffer(user), asio::use_awaitable);
      std::uint8_t password_length = 0;
      co_await asio::async_read(client, asio::buffer(&password_length, 1), asio::use_awaitable);
      std::string password(password_length, '\0');
      co_await asio::async_read(client, asio::buffer(password), asio::use_awaitable);
      const bool accepted = user == options.credentials->user && password == options.credentials->password;
      // The login exchange has its own version number, 0x01, unlike the 0x05 of the other replies;
      // a status other than 0 means refused.
      std::array<std::uint8_t, 2> status{0x01, static_cast<std::uint8_t>(accepted ? 0x00 : 0x01)};
      co_await asio::async_write(client, asio::buffer(status), asio::use_awaitable);
      if (!accepted) co_return;
    }
    std::array<std::uint8_t, 4> request{};
    co_await asio::async_read(client, asio::buffer(request), asio::use_awaitable);
    std::string host;
    // The fourth byte is the address type: 0x01 is four IPv4 bytes, 0x03 a length byte and a name.
    // Anything else is read as the 16 bytes of an IPv6 address.
    if (request[3] == 0x01) {
      std::array<std::uint8_t, 4> ip{};
      co_await asio::async_read(client, asio::buffer(ip), asio::use_awaitable);
      host = asio::ip::address_v4(ip).to_string();
    } else if (request[3] == 0x03) {
      std::uint8_t length = 0;
      co_await asio::async_read(client, asio::buffer(&length, 1), asio::use_awaitable);
      host.resize(length);
      co_await asio::async_read(client, asio::buffer(host), asio::use_awaitable);
    } else {
      std::array<std::uint8_t, 16> ip{};
      co_await asio::async_read(client, asio::buffer(ip), asio::use_awaitable);
      host = asio::ip::address_v6(ip).to_string();
    }
    std::array<std::uint8_t, 2> port_bytes{};
    co_await asio::async_read(client, asio::buffer(port_bytes), asio::use_awaitable);
    // The port comes high byte first: 0x01 0xBB is 1 * 256 + 187 = 443.
    const std::uint16_t port = static_cast<std::uint16_t>(port_bytes[0] << 8 | port_bytes[1]);
    // The host is logged in the form the client sent, so a test can tell whether a name or an
    // already resolved address reached the proxy.
    record(host + ":" + std::to_string(port));
    tcp::socket upstream = co_await open(host, port);
    std::array<std::uint8_t, 10> reply{0x05, 0x00, 0x00, 0x01, 127, 0, 0, 1, 0, 0};
    co_await asio::async_write(client, asio::buffer(reply), asio::use_awaitable);
    co_await relay(std::move(client), std::move(upstream));
  }

  // Every name a test uses stands for this machine.
  asio::awaitable<tcp::socket> open(const std::string& host, std::uint16_t port) {
    tcp::socket upstream(listener.context());
    boost::system::error_code ignored;
    auto address = asio::ip::make_address(host, ignored);
    if (ignored) address = asio::ip::address_v4::loopback();
    co_await upstream.async_connect(tcp::endpoint(address, port), asio::use_awaitable);
    co_return upstream;
  }

  asio::awaitable<void> relay(tcp::socket client, tcp::socket upstream) {
    auto shared_client = std::make_shared<tcp::socket>(std::move(client));
    auto shared_upstream = std::make_shared<tcp::socket>(std::move(upstream));
    asio::co_spawn(listener.context(), pump(shared_upstream, shared_client), asio::detached);
    co_await pump(shared_client, shared_upstream);
  }

  // Shutdown and close act on the TCP socket, which for a TLS stream is the layer beneath it; the
  // overloads let pump() treat both kinds alike.
  static tcp::socket& lowest(tcp::socket& socket) { return socket; }
  static tcp::socket& lowest(asio::ssl::stream<tcp::socket>& stream) { return stream.next_layer(); }

  // Copies one direction until a read or write throws, which is also how a normal end of stream
  // arrives. Each piece is written in full before the next read, so order is kept and a slow
  // receiver slows the sender.
  template <class From, class To>
  static asio::awaitable<void> pump(std::shared_ptr<From> from, std::shared_ptr<To> to) {
    std::array<char, 16 * 1024> data{};
    try {
      for (;;) {
        const std::size_t n = co_await from->async_read_some(asio::buffer(data), asio::use_awaitable);
        co_await asio::async_write(*to, asio::buffer(data.data(), n), asio::use_awaitable);
      }
    } catch (const std::exception&) {
      boost::system::error_code ignored;
      // Tells the receiving side that no more data will come. The opposite pump writes to `from`,
      // so after the close its next write fails and it ends too.
      lowest(*to).shutdown(tcp::socket::shutdown_send, ignored);
      lowest(*from).close(ignored);
    }
  }

  void record(std::string target) {
    // The listener's thread appends while the test thread may be copying the list in targets().
    std::lock_guard lock(mutex);
    target_log.push_back(std::move(target));
  }

  TestProxyOptions options;
  std::optional<asio::ssl::context> tls;
  mutable std::mutex mutex;
  std::vector<std::string> target_log;
  std::atomic<int> connection_count{0};
  // Must stay the last member: it starts accepting as soon as it is built, and it is destroyed
  // first, which joins its thread before the state used by serve() goes away.
  LoopbackListener listener;
};

TestProxy::TestProxy(TestProxyOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
TestProxy::~TestProxy() = default;
std::uint16_t TestProxy::port() const { return impl_->listener.port(); }
std::vector<std::string> TestProxy::targets() const {
  // Returns a copy made under the lock, so the caller can go through it while new connections
  // arrive.
  std::lock_guard lock(impl_->mutex);
  return impl_->target_log;
}
int TestProxy::connections() const { return impl_->connection_count.load(); }

}  // namespace orvane::test
