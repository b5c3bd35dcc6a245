/*
 * Turns the text of a cloud speech failure into at most one background network check and a log
 * line. AsrNetworkDiagnosis::start classifies the text, resolves the service to a target URL,
 * reads the proxy mode and claims an in-flight flag before it spawns the task. The task builds a
 * client of its own, probes the account site and the target side by side, and logs a verdict drawn
 * from the two outcomes. Flag and cooldown time live in a shared State, so the task can clear the
 * flag after the object is gone.
 */
#include "asr/cloud/net_diag.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>

#include "asr/cloud/log_target.h"
#include "asr/speech_providers.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "core/uuid.h"
#include "log/log.h"
#include "net/http_client.h"
#include "net/http_client_set.h"
#include "net/proxy_url.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

constexpr auto kProbeLimit = 3s;
// Longer than one probe's limit: the probes run together, so both can time out at 3 s and still be
// reported before this limit cuts the whole run off.
constexpr auto kDiagnosisLimit = 4s;
// Counted from the start of the previous diagnosis, not from its end.
constexpr auto kCooldown = 60s;

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(words, [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

std::uint64_t ms_since(std::chrono::steady_clock::time_point start, const core::Clock& clock) {
  const auto elapsed = clock.now_monotonic() - start;
  // The clamp matters because a negative count cast to an unsigned type would be logged as an
  // enormous time.
  return static_cast<std::uint64_t>(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
}

// Looks at outcomes, not at times or status codes: a 404 after 2900 ms counts as ok, and an error
// weighs the same as a timeout. Site ok with target timed out gives "target_route_slow".
std::string_view verdict(const DiagProbeResult& site, const DiagProbeResult& target) {
  const bool site_ok = site.outcome == DiagProbeOutcome::ok;
  const bool target_ok = target.outcome == DiagProbeOutcome::ok;
  if (site_ok && target_ok) return "network_snapshot_ok";
  if (site_ok) return "target_route_slow";
  if (target_ok) return "site_route_slow_target_reachable";
  return "local_or_proxy_network_slow";
}

// The snapshot itself; clears the in-flight flag on every way out.
asio::awaitable<void> run_asr_network_diagnosis(AsrNetDiagRequest request,
                                                std::shared_ptr<std::atomic<bool>> in_flight) {
  // A destructor does the clearing so that the early returns and an exception from the probes
  // release the flag too; a flag left set would block later diagnoses. The `in_flight` parameter
  // outlives this local in the coroutine frame, so the reference stays valid.
  struct ClearFlag {
    std::atomic<bool>& flag;
    ~ClearFlag() { flag.store(false); }
  } clear{*in_flight};
  const core::Clock& clock = core::runtime::Runtime::require_current("run_asr_network_diagnosis").clock();
  const auto started = clock.now_monotonic();
  const std::string head =
      fmt::format("[AsrNetDiag] id={} trigger=cloud_asr_error provider={} error_kind={} proxy_mode={}", request.id,
                  request.provider, request.error_kind, net::proxy_mode_name(request.proxy_mode));
  const std::string site_host = url_host_string(request.site_url);
  const std::string target_host = url_host_string(request.target_url);
  auto client = build_diag_client(request.proxy_mode);
  if (!client) {
    log::warn(kLogTarget, "{} site_host={} target_host={} client=failed reason={} total_ms=0", head, site_host,
              target_host, client.error());
    co_return;
  }
  // An empty result means the overall limit struck. Probe failures come back as ordinary results
  // and still get a verdict.
  auto probes = co_await core::runtime::timeout(
      kDiagnosisLimit, run_diag_probes(std::move(*client), request.site_url, request.target_url));
  if (!probes) {
    log::warn(kLogTarget, "{} site_host={} target_host={} verdict=diag_timeout total_ms={}", head, site_host,
              target_host, ms_since(started, clock));
    co_return;
  }
  const auto& [site, target] = *probes;
  log::info(kLogTarget, "{} site_host={} site={} target_host={} target={} verdict={} total_ms={}", head, site_host,
            fmt_diag_probe_result(site), target_host, fmt_diag_probe_result(target), verdict(site, target),
            ms_since(started, clock));
}

}  // namespace

const DiagTargets& default_diag_targets() {
  // With `hosts` empty, targets come from the provider table; an entry added there takes
  // precedence.
  static const DiagTargets targets{.site_url = "https://api.orvane.app", .hosts = {}};
  return targets;
}

namespace net_diag_targets {

bool has_target(const SpeechProvider& provider) { return provider.needs_login || !provider.diagnosis_host.empty(); }

// The loop runs on past the default entry because an exact name later in the table must win. The
// result is null when neither a matching name nor a default has a target.
const SpeechProvider* diagnosed(std::string_view name) {
  const SpeechProvider* fallback = nullptr;
  for (const SpeechProvider* provider : speech_providers()) {
    if (!has_target(*provider)) continue;
    if (provider->name == name) return provider;
    if (provider->diagnosis_default) fallback = provider;
  }
  return fallback;
}

}  // namespace net_diag_targets

// Tries the id, then the diagnosis aliases, then the default entry. "mimo" has a diagnosis host
// and so stays "mimo"; an id whose entry has no target moves on to the later steps. The result is
// empty when the table offers no default.
std::string_view canonical_asr_provider(std::string_view provider_id) {
  const SpeechProvider* provider = find_speech_provider(provider_id);
  if (provider && net_diag_targets::has_target(*provider)) return provider->name;
  for (const SpeechProvider* entry : speech_providers())
    if (!entry->diagnosis_alias.empty() && entry->diagnosis_alias == provider_id) return entry->name;
  const SpeechProvider* fallback = net_diag_targets::diagnosed({});
  return fallback ? fallback->name : std::string_view{};
}

std::string diag_target_url(const DiagTargets& targets, std::string_view name) {
  const SpeechProvider* provider = net_diag_targets::diagnosed(name);
  if (!provider) return {};
  // Checked before `hosts`, so an override has no effect on a service reached with the login. The
  // path is appended as it is, which is why the site URL must not end in a slash.
  if (provider->needs_login) return targets.site_url + "/v1/speech/token";
  const auto host = targets.hosts.find(provider->name);
  return host != targets.hosts.end() ? host->second : std::string(provider->diagnosis_host);
}

std::optional<std::string_view> diag_error_kind(std::string_view error_text) {
  const std::string lower = core::unicode_lower(error_text);
  // These words are tested first because such messages can also contain network words: "quota
  // exceeded, connection closed" gives none. The text is lower-cased, so "API Key" matches "api
  // key".
  if (contains_any(lower, {"api key", "access token", "app id", "未配置", "额度", "权限", "认证", "quota"})) {
    return std::nullopt;
  }
  if (!contains_any(lower, {"timeout", "timed out", "websocket", "dns", "network", "transport", "connection",
                            "connect", "tls", "proxy", "tunnel", "send", "flush", "receive", "连接", "超时", "网络",
                            "发送", "刷新", "接收", "读取"})) {
    return std::nullopt;
  }
  // The first match wins, so the order runs from specific to general: "WebSocket connect timed
  // out" is "timeout", "TLS connection failed" is "tls" and "connection reset" is "connect".
  // Moving "connect" up would swallow the kinds below it.
  if (contains_any(lower, {"timeout", "timed out", "超时"})) return "timeout";
  if (contains_any(lower, {"websocket"})) return "websocket";
  if (contains_any(lower, {"dns"})) return "dns";
  if (contains_any(lower, {"proxy", "tunnel"})) return "proxy";
  if (contains_any(lower, {"tls"})) return "tls";
  if (contains_any(lower, {"send", "flush", "发送"})) return "send";
  if (contains_any(lower, {"receive", "接收", "读取"})) return "receive";
  if (contains_any(lower, {"connect", "连接"})) return "connect";
  // Reached by texts that passed the gate on a word without a kind of its own, such as "transport"
  // or "网络".
  return "network";
}

std::expected<std::shared_ptr<net::HttpClient>, std::string_view> build_diag_client(const config::ProxyMode& mode) {
  net::HttpClientOptions options;
  options.connect_timeout = 2s;
  options.timeout = kProbeLimit;
  options.idle_timeout = 0s;
  // Together with the zero idle time this keeps connections from being held for reuse.
  options.max_idle_per_host = 0;
  switch (mode.kind) {
    case config::ProxyMode::Kind::automatic:
    case config::ProxyMode::Kind::none:
      options.proxy = net::NoProxy{};
      break;
    case config::ProxyMode::Kind::system:
      options.proxy = net::ProxyDiscovery{};
      break;
    case config::ProxyMode::Kind::manual:
      // Checked before the client is built so that a bad address gets its own reason instead of
      // "client_build_failed".
      if (!net::proxy_from_url(mode.manual_url)) return std::unexpected("invalid_manual_proxy");
      options.proxy = net::ProxyUrl{mode.manual_url};
      break;
  }
  auto client = net::HttpClient::build(std::move(options));
  if (!client) return std::unexpected("client_build_failed");
  return std::move(*client);
}

asio::awaitable<DiagProbeResult> diag_probe_request(std::shared_ptr<net::HttpClient> client, std::string url) {
  const core::Clock& clock = core::runtime::Runtime::require_current("diag_probe_request").clock();
  const auto started = clock.now_monotonic();
  net::HttpRequest request;
  request.method = "HEAD";
  request.url = std::move(url);
  request.timeout = kProbeLimit;
  auto sent = co_await core::runtime::timeout(kProbeLimit, client->send(std::move(request)));
  // Two layers can time out: an empty `sent` is the outer limit, an error inside it the client's
  // own. Both report a flat 3000 instead of the measured time.
  if (!sent || (!*sent && sent->error().is_timeout())) co_return DiagProbeResult{3000, std::nullopt, DiagProbeOutcome::timeout};
  if (!*sent) co_return DiagProbeResult{ms_since(started, clock), std::nullopt, DiagProbeOutcome::error};
  // An HTTP error status is still ok here, since the answer proves that the route works.
  co_return DiagProbeResult{ms_since(started, clock), (*sent)->status, DiagProbeOutcome::ok};
}

asio::awaitable<std::pair<DiagProbeResult, DiagProbeResult>> run_diag_probes(std::shared_ptr<net::HttpClient> client,
                                                                             std::string site_url,
                                                                             std::string target_url) {
  auto executor = co_await asio::this_coro::executor;
  // The deferred operations start when the group is awaited, and wait_for_all lets the slower
  // probe finish instead of cancelling it. Each probe yields an exception pointer and a value;
  // `order`, the order of completion, is not needed.
  auto [order, site_failure, site, target_failure, target] =
      co_await asio::experimental::make_parallel_group(
          asio::co_spawn(executor, diag_probe_request(client, std::move(site_url)), asio::deferred),
          asio::co_spawn(executor, diag_probe_request(client, std::move(target_url)), asio::deferred))
          .async_wait(asio::experimental::wait_for_all(), asio::deferred);
  // Rethrown before the values are used, because a probe that threw leaves no real result behind.
  // If both threw, the site's exception is the one that travels.
  if (site_failure) std::rethrow_exception(site_failure);
  if (target_failure) std::rethrow_exception(target_failure);
  co_return std::pair{site, target};
}

std::string fmt_diag_probe_result(const DiagProbeResult& result) {
  switch (result.outcome) {
    case DiagProbeOutcome::ok:
      if (result.status) return fmt::format("ok/{}ms/status={}", result.elapsed_ms, *result.status);
      return fmt::format("ok/{}ms", result.elapsed_ms);
    case DiagProbeOutcome::timeout:
      return fmt::format("timeout/{}ms", result.elapsed_ms);
    case DiagProbeOutcome::error:
      break;
  }
  return fmt::format("error/{}ms", result.elapsed_ms);
}

std::string url_host_string(std::string_view url) { return net::url_host(url).value_or("unknown"); }

// The clock is kept by reference and must outlive this object; the targets and the proxy source
// are owned.
AsrNetworkDiagnosis::AsrNetworkDiagnosis(const core::Clock& clock, DiagTargets targets, ProxyModeSource proxy_mode)
    : clock_(clock), targets_(std::move(targets)), proxy_mode_(std::move(proxy_mode)) {}

void AsrNetworkDiagnosis::start(core::runtime::Runtime& runtime, std::string_view provider_id,
                                std::string_view error_text) {
  const auto error_kind = diag_error_kind(error_text);
  if (!error_kind) {
    log::debug(kLogTarget, "[AsrNetDiag] skipped reason=non_network_error provider={}", provider_id);
    return;
  }
  const std::string_view provider = canonical_asr_provider(provider_id);
  std::string target_url = diag_target_url(targets_, provider);
  // Read at the time of the failure and before the guards, so the skip lines can name the mode
  // too.
  config::ProxyMode mode = proxy_mode_();

  auto skip = [&](std::string_view reason) {
    log::debug(kLogTarget, "[AsrNetDiag] skipped reason={} provider={} proxy_mode={}", reason, provider,
               net::proxy_mode_name(mode));
  };
  bool expected = false;
  // The exchange lets one of several threads failing at once turn false into true; the others
  // leave without waiting.
  if (!state_->in_flight.compare_exchange_strong(expected, true)) return skip("in_flight");
  {
    const auto now = clock_.now_monotonic();
    std::lock_guard lock(state_->mutex);
    if (state_->last_started && now - *state_->last_started < kCooldown) {
      // The flag was claimed just above and no task will run to clear it, so it has to be handed
      // back here.
      state_->in_flight.store(false);
      return skip("cooldown");
    }
    // Recorded under the same lock as the check. After a start at 0 s, a failure at 59 s is
    // skipped and one at 60 s may start.
    state_->last_started = now;
  }
  // The strings are copied because the task runs after the caller's views may have gone. `mode` is
  // moved from here on, so `skip` must not be called below.
  AsrNetDiagRequest request{std::move(mode),    core::uuid_v4(),       std::string(provider), std::string(*error_kind),
                            targets_.site_url, std::move(target_url)};
  // The flag is shared with the task, which may outlive this object.
  std::shared_ptr<std::atomic<bool>> in_flight(state_, &state_->in_flight);
  (void)runtime.spawn(run_asr_network_diagnosis(std::move(request), std::move(in_flight)));
}

void start_asr_network_diagnosis(std::string_view provider_id, std::string_view error_text) {
  core::runtime::Runtime* runtime = core::runtime::Runtime::current();
  if (!runtime) return;
  // One static object gives callers across the process the same flag and cooldown. It is built on
  // the first call made inside a runtime.
  static AsrNetworkDiagnosis diagnosis(core::system_clock(), default_diag_targets(), [] { return net::current_proxy_mode(); });
  diagnosis.start(*runtime, provider_id, error_text);
}

}  // namespace orvane::asr::cloud
