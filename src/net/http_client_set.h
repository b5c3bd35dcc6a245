#pragma once
// The process-wide pair of shared HTTP clients: the system client, which
// follows the proxy setting, and the no-proxy client. In mode "auto" the
// providers whose settings rule says `direct_route` go direct and everything
// else follows the desktop's proxy; in the other modes both clients are built
// alike.
//
// Readers take no lock: the set is published through one atomically swapped
// shared pointer, and a handle taken from it stays valid after a swap. One
// refresh mutex serialises every rebuild.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "config/sections/network_settings.h"
#include "config/sections/proxy_mode.h"
#include "core/clock.h"
#include "core/result.h"
#include "net/http_client.h"

namespace orvane::net {

using config::ProxyMode;

enum class ClientRole { system, no_proxy };

struct HttpClientSet {
  ProxyMode mode{};
  std::shared_ptr<HttpClient> system{};
  std::shared_ptr<HttpClient> no_proxy{};
};

// "auto", "system", "manual" or "none".
std::string_view proxy_mode_name(const ProxyMode& mode);

// X-App-Version and X-App-Platform; 5 idle connections per host kept 300 s;
// TCP keep-alive 30 s; no time limits (callers set their own per request).
HttpClientOptions base_http_client_builder();
// The options of `role` under `mode`; fails when a manual proxy URL cannot
// be used.
Result<HttpClientOptions> apply_proxy_to_client_builder(HttpClientOptions options, ClientRole role, const ProxyMode& mode);
Result<HttpClientSet> build_http_clients(const ProxyMode& mode);

// Whether the language-model or speech settings rule of the id (exact) says
// its requests go direct in mode "auto".
bool is_direct_route_provider(std::string_view provider_id);

// The state behind the free functions below; tests make their own.
class HttpClientSets {
 public:
  // Builds the "auto" set; a failure to create any HTTP client is fatal.
  explicit HttpClientSets(const core::Clock& clock = core::system_clock());

  std::shared_ptr<const HttpClientSet> current() const { return current_.load(); }
  ProxyMode current_proxy_mode() const { return current()->mode; }
  std::shared_ptr<HttpClient> http_client_for_provider(std::string_view provider_id) const;
  std::shared_ptr<HttpClient> system_http_client() const { return current()->system; }
  std::string http_route_for_provider(std::string_view provider_id) const;

  Result<void> apply_proxy_settings(const std::optional<config::NetworkSettings>& network);
  bool refresh_all_http_clients(bool force, std::string_view reason);
  bool refresh_system_client();
  bool refresh_no_proxy_client();
  bool refresh_http_client_for_provider(std::string_view provider_id);

 private:
  struct Instant {
    mutable std::mutex mutex;
    std::optional<std::chrono::steady_clock::time_point> at;
  };
  // Milliseconds since the role's last rebuild when inside the debounce window.
  std::optional<long long> within_debounce(const Instant& instant) const;
  void stamp(Instant& instant);
  bool refresh_one(ClientRole role);

  const core::Clock& clock_;
  std::atomic<std::shared_ptr<const HttpClientSet>> current_;
  std::mutex refresh_mutex_;
  Instant system_refreshed_;
  Instant no_proxy_refreshed_;
};

// The process's set, created on first use ("auto" until settings are applied).
HttpClientSets& http_clients();

// Puts `sets` in the process set's place while it lives, so a test starts
// from fresh clients and refresh times whatever ran before it (tests).
class ScopedHttpClientSets {
 public:
  explicit ScopedHttpClientSets(HttpClientSets& sets);
  ~ScopedHttpClientSets();
  ScopedHttpClientSets(const ScopedHttpClientSets&) = delete;
  ScopedHttpClientSets& operator=(const ScopedHttpClientSets&) = delete;

 private:
  HttpClientSets* previous_;
};

ProxyMode current_proxy_mode();
std::shared_ptr<HttpClient> http_client_for_provider(std::string_view provider_id);
std::shared_ptr<HttpClient> system_http_client();
std::string http_route_for_provider(std::string_view provider_id);
Result<void> apply_proxy_settings(const std::optional<config::NetworkSettings>& network);
bool refresh_all_http_clients(bool force, std::string_view reason);
bool refresh_http_client_for_provider(std::string_view provider_id);

// Body of the IPC command `refresh_http_client`.
bool refresh_http_client();

// Check run before a configuration is saved: builds and drops one client of
// the role under the mode (see config::validate_network_proxy_config).
Result<void> check_proxy_client_build(const ProxyMode& mode, bool direct_routing);

}  // namespace orvane::net
