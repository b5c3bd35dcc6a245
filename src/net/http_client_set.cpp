/*
 * Builds a pair of HTTP clients from a proxy mode and swaps the finished pair in while earlier
 * holders keep using the one they have. Options start from common defaults, take the proxy for the
 * role and mode, and become a client. Applying settings and refreshing both take the refresh
 * mutex, build first and publish last, so a failed build leaves the current set in use. Unforced
 * refreshes soon after a rebuild are skipped. The free functions near the end forward to the
 * process set or to one a test has put in its place.
 */
#include "net/http_client_set.h"

#include <cstdlib>

#include "config/ai/provider_settings_rules.h"
#include "config/asr/speech_settings_rules.h"
#include "core/platform_info.h"
#include "core/version.h"
#include "log/log.h"
#include "net/log_targets.h"
#include "net/proxy_url.h"

namespace orvane::net {

namespace {
// Shared by both roles. The window is half open: an age of 1999 ms is still inside it, 2000 ms is
// not.
constexpr auto kDebounce = std::chrono::milliseconds(2000);

std::atomic<HttpClientSets*> sets_in_place{nullptr};  // a test's own set

Result<std::shared_ptr<HttpClient>> build_role(ClientRole role, const ProxyMode& mode) {
  auto options = apply_proxy_to_client_builder(base_http_client_builder(), role, mode);
  if (!options) return fail(options.error());
  return HttpClient::build(std::move(*options));
}

}  // namespace

std::string_view proxy_mode_name(const ProxyMode& mode) {
  switch (mode.kind) {
    case ProxyMode::Kind::automatic: return "auto";
    case ProxyMode::Kind::system: return "system";
    case ProxyMode::Kind::manual: return "manual";
    case ProxyMode::Kind::none: return "none";
  }
  // Reached only when the kind matches none of the cases, as each of them returns.
  return "auto";
}

HttpClientOptions base_http_client_builder() {
  HttpClientOptions options;
  options.default_headers = {{"X-App-Version", std::string(kAppVersion)}, {"X-App-Platform", core::platform_info().platform}};
  options.max_idle_per_host = 5;
  options.idle_timeout = std::chrono::seconds(300);
  options.tcp_keepalive = std::chrono::seconds(30);
  options.max_redirects = 10;
  return options;
}

// Only the proxy field of the copy is written. The role matters in automatic mode alone: there the
// system role gets ProxyDiscovery and the no-proxy role NoProxy, while under manual both get the
// same ProxyUrl.
Result<HttpClientOptions> apply_proxy_to_client_builder(HttpClientOptions options, ClientRole role, const ProxyMode& mode) {
  switch (mode.kind) {
    case ProxyMode::Kind::system:
      options.proxy = ProxyDiscovery{};
      break;
    case ProxyMode::Kind::none:
      options.proxy = NoProxy{};
      break;
    case ProxyMode::Kind::automatic:
      // Both branches are wrapped in ProxyChoice because the conditional operator needs one common
      // type.
      options.proxy = role == ClientRole::system ? ProxyChoice{ProxyDiscovery{}} : ProxyChoice{NoProxy{}};
      break;
    case ProxyMode::Kind::manual:
      if (auto checked = proxy_from_url(mode.manual_url); !checked) {
        // The warning leaves the URL out: a proxy URL can carry a user name and password.
        log::warn(kHttpClientLog, "[HTTP] Invalid custom proxy URL; proxy not applied");
        return fail(checked.error());
      }
      options.proxy = ProxyUrl{mode.manual_url};
      break;
  }
  return options;
}

// All or nothing: if either client fails, the other is dropped. The mode travels inside the set,
// so whoever loads a set sees clients and mode that belong together.
Result<HttpClientSet> build_http_clients(const ProxyMode& mode) {
  auto system = build_role(ClientRole::system, mode);
  if (!system) return fail(system.error());
  auto no_proxy = build_role(ClientRole::no_proxy, mode);
  if (!no_proxy) return fail(no_proxy.error());
  return HttpClientSet{mode, std::move(*system), std::move(*no_proxy)};
}

// One rule saying direct is enough. An id found in neither table gives false and so uses the
// system client.
bool is_direct_route_provider(std::string_view provider_id) {
  const config::ProviderSettingsRule* model_rule = config::find_provider_settings_rule(provider_id);
  const config::SpeechSettingsRule* speech_rule = config::find_speech_settings_rule(provider_id);
  return (model_rule && model_rule->direct_route) || (speech_rule && speech_rule->direct_route);
}

HttpClientSets::HttpClientSets(const core::Clock& clock) : clock_(clock) {
  auto initial = build_http_clients(ProxyMode{});
  // Unlike a refresh, there is no older set to fall back on here. Both refresh times stay empty,
  // so the first refresh after construction is not debounced.
  if (!initial) {
    log::error(kHttpClientLog, "Failed to create network transport: {}", initial.error());
    std::abort();
  }
  current_.store(std::make_shared<const HttpClientSet>(std::move(*initial)));
  log::debug(kHttpClientLog, "[HTTP] Network transport initialized");
}

std::shared_ptr<HttpClient> HttpClientSets::http_client_for_provider(std::string_view provider_id) const {
  auto set = current();
  // The rule is asked in every mode; outside automatic it only picks between two clients with the
  // same proxy options.
  return is_direct_route_provider(provider_id) ? set->no_proxy : set->system;
}

// Must agree with the proxy choice made when the clients are built. A direct-route provider gives
// "auto_direct" in automatic mode but "manual" under a manual proxy, and mode none is called
// "direct" here.
std::string HttpClientSets::http_route_for_provider(std::string_view provider_id) const {
  switch (current_proxy_mode().kind) {
    case ProxyMode::Kind::system: return "system";
    case ProxyMode::Kind::manual: return "manual";
    case ProxyMode::Kind::none: return "direct";
    case ProxyMode::Kind::automatic: break;
  }
  return is_direct_route_provider(provider_id) ? "auto_direct" : "auto_system";
}

std::optional<long long> HttpClientSets::within_debounce(const Instant& instant) const {
  // The instant has its own mutex because refresh_one reads it before taking the refresh lock,
  // while another thread may be stamping it. Stamped at 10.0 s, a call at 11.5 s gives 1500 and
  // one at 12.0 s gives nothing.
  std::lock_guard lock(instant.mutex);
  if (!instant.at) return std::nullopt;
  const auto age = clock_.now_monotonic() - *instant.at;
  if (age >= kDebounce) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(age).count();
}

void HttpClientSets::stamp(Instant& instant) {
  std::lock_guard lock(instant.mutex);
  instant.at = clock_.now_monotonic();
}

Result<void> HttpClientSets::apply_proxy_settings(const std::optional<config::NetworkSettings>& network) {
  // Parsed before the lock, so settings that cannot be parsed change nothing and wait for nobody.
  auto mode = config::parse_proxy_settings(network);
  if (!mode) return fail(mode.error());
  std::lock_guard lock(refresh_mutex_);
  auto previous = current();
  // Compared under the lock, so of two callers with the same new settings the second finds the
  // mode already applied. A real change of mode is never debounced.
  if (previous->mode == *mode) {
    log::debug(kHttpClientLog, "[HTTP] Proxy mode unchanged; skipping apply: {}", proxy_mode_name(*mode));
    return {};
  }
  auto built = build_http_clients(*mode);
  if (!built) return fail("应用代理设置失败: " + built.error());
  current_.store(std::make_shared<const HttpClientSet>(std::move(*built)));
  // Stamped only after the new set is published, so a failed build does not hold back the next
  // attempt.
  stamp(system_refreshed_);
  stamp(no_proxy_refreshed_);
  log::info(kHttpClientLog, "[HTTP] Proxy mode applied previous_mode={} mode={} clients_refreshed=true",
            proxy_mode_name(previous->mode), proxy_mode_name(*mode));
  return {};
}

// True only when a new set was published; false covers both a debounced call and a failed build.
// Without force both roles must be outside the window, so refreshing a single role one second ago
// holds back the whole rebuild.
bool HttpClientSets::refresh_all_http_clients(bool force, std::string_view reason) {
  std::lock_guard lock(refresh_mutex_);
  // Loaded under the lock that apply_proxy_settings also takes, so the mode cannot change between
  // this load and the store below.
  auto set = current();
  const auto mode_name = proxy_mode_name(set->mode);
  if (!force) {
    if (auto age = within_debounce(system_refreshed_)) {
      log::debug(kHttpClientLog,
                 "[HTTP] All clients refresh skipped role=system reason={} mode={} elapsed_ms={} debounce_ms={}", reason,
                 mode_name, *age, kDebounce.count());
      return false;
    }
    if (auto age = within_debounce(no_proxy_refreshed_)) {
      log::debug(kHttpClientLog,
                 "[HTTP] All clients refresh skipped role=no_proxy reason={} mode={} elapsed_ms={} debounce_ms={}", reason,
                 mode_name, *age, kDebounce.count());
      return false;
    }
  }
  auto built = build_http_clients(set->mode);
  if (!built) {
    log::warn(kHttpClientLog, "[HTTP] Client refresh failed, keeping old clients mode={} force={} reason={} error={}",
              mode_name, force, reason, built.error());
    return false;
  }
  current_.store(std::make_shared<const HttpClientSet>(std::move(*built)));
  stamp(system_refreshed_);
  stamp(no_proxy_refreshed_);
  log::info(kHttpClientLog, "[HTTP] All clients refreshed mode={} force={} reason={}", mode_name, force, reason);
  return true;
}

bool HttpClientSets::refresh_one(ClientRole role) {
  // Must stay ahead of the lock below: refresh_all_http_clients locks the same non-recursive mutex
  // itself.
  if (current_proxy_mode().kind != ProxyMode::Kind::automatic) return refresh_all_http_clients(false, "requested");
  const bool system = role == ClientRole::system;
  Instant& instant = system ? system_refreshed_ : no_proxy_refreshed_;
  // Tested before the refresh lock: two callers may both pass and rebuild in turn.
  if (within_debounce(instant)) {
    if (system) {
      log::debug(kHttpClientLog, "[HTTP] Client refresh skipped (debounce)");
    } else {
      log::debug(kHttpClientLog, "[HTTP] No-proxy client refresh skipped (debounce)");
    }
    return false;
  }
  std::lock_guard lock(refresh_mutex_);
  // Loaded only once the lock is held, since another thread may have published a set during the
  // wait; copying an older one would undo its change.
  auto set = current();
  auto client = build_role(role, set->mode);
  if (!client) {
    if (system) {
      log::warn(kHttpClientLog, "[HTTP] Client refresh failed, keeping old client: {}", client.error());
    } else {
      log::warn(kHttpClientLog, "[HTTP] No-proxy client refresh failed, keeping old client: {}", client.error());
    }
    return false;
  }
  // Published sets are shared with readers and must not be modified, so the change goes into a
  // copy. The copy keeps the mode and shares the other role's client.
  auto next = std::make_shared<HttpClientSet>(*set);
  (system ? next->system : next->no_proxy) = std::move(*client);
  current_.store(std::move(next));
  stamp(instant);
  if (system) {
    log::debug(kHttpClientLog, "[HTTP] Client refreshed for proxy update");
  } else {
    log::debug(kHttpClientLog, "[HTTP] No-proxy client refreshed");
  }
  return true;
}

bool HttpClientSets::refresh_system_client() { return refresh_one(ClientRole::system); }
bool HttpClientSets::refresh_no_proxy_client() { return refresh_one(ClientRole::no_proxy); }

// In automatic mode only the client this provider uses is rebuilt, and the other role's refresh
// time stays as it was.
bool HttpClientSets::refresh_http_client_for_provider(std::string_view provider_id) {
  if (current_proxy_mode().kind != ProxyMode::Kind::automatic) return refresh_all_http_clients(false, "requested");
  return is_direct_route_provider(provider_id) ? refresh_no_proxy_client() : refresh_system_client();
}

HttpClientSets& http_clients() {
  // A set put in place wins. The static one is built by the first call that finds none, and C++
  // runs that initialisation once even with several threads.
  if (HttpClientSets* in_place = sets_in_place.load()) return *in_place;
  static HttpClientSets sets;
  return sets;
}

// The exchange hands back the earlier pointer, so scopes can nest; they must end in reverse order
// of creation. Only a raw pointer is kept, so the set must outlive the scope.
ScopedHttpClientSets::ScopedHttpClientSets(HttpClientSets& sets) : previous_(sets_in_place.exchange(&sets)) {}
ScopedHttpClientSets::~ScopedHttpClientSets() { sets_in_place.store(previous_); }

ProxyMode current_proxy_mode() { return http_clients().current_proxy_mode(); }
std::shared_ptr<HttpClient> http_client_for_provider(std::string_view provider_id) {
  return http_clients().http_client_for_provider(provider_id);
}
std::shared_ptr<HttpClient> system_http_client() { return http_clients().system_http_client(); }
std::string http_route_for_provider(std::string_view provider_id) {
  return http_clients().http_route_for_provider(provider_id);
}
Result<void> apply_proxy_settings(const std::optional<config::NetworkSettings>& network) {
  return http_clients().apply_proxy_settings(network);
}
bool refresh_all_http_clients(bool force, std::string_view reason) {
  return http_clients().refresh_all_http_clients(force, reason);
}
bool refresh_http_client_for_provider(std::string_view provider_id) {
  return http_clients().refresh_http_client_for_provider(provider_id);
}
bool refresh_http_client() { return refresh_all_http_clients(false, "requested"); }

// Goes through the same build_role as the real sets but touches neither the current set nor the
// refresh times.
Result<void> check_proxy_client_build(const ProxyMode& mode, bool direct_routing) {
  auto client = build_role(direct_routing ? ClientRole::no_proxy : ClientRole::system, mode);
  if (!client) return fail(client.error());
  return {};
}

}  // namespace orvane::net
