#pragma once
// The network snapshot taken after a cloud speech failure that reads like a
// network fault: two concurrent HEAD probes, one to the failing service and
// one to the account service's API, through a client made for the proxy mode
// of the moment, and one log line with the verdict. Nothing reaches the user.
//
// At most one diagnosis runs at a time and at most one starts per 60 s.
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/sections/proxy_mode.h"
#include "core/clock.h"
#include "core/result.h"

namespace orvane::core::runtime {
class Runtime;
}
namespace orvane::net {
class HttpClient;
}

namespace orvane::asr::cloud {

enum class DiagProbeOutcome { ok, timeout, error };

struct DiagProbeResult {
  std::uint64_t elapsed_ms = 0;        // exactly 3000 for a timeout
  std::optional<std::uint16_t> status;  // when a response arrived
  DiagProbeOutcome outcome = DiagProbeOutcome::error;
};

struct AsrNetDiagRequest {
  config::ProxyMode proxy_mode;
  std::string id;          // random UUID v4
  std::string provider;    // canonical_asr_provider's name
  std::string error_kind;  // "timeout", "websocket", "dns", "proxy", "tls", "send", "receive", "connect", "network"
  std::string site_url;    // the account service API root
  std::string target_url;  // the provider's service root
};

// Where the probes go: the account service API root (no trailing slash) and
// the root of each provider's speech host.
struct DiagTargets {
  std::string site_url;
  // A service's host by its name, in place of its table entry's.
  std::map<std::string, std::string, std::less<>> hosts;
};
const DiagTargets& default_diag_targets();

// The name of the service a diagnosis probes for `provider_id` (its speech
// table entry's, found by id or diagnosis alias, exactly); every id of a
// service without a target is diagnosed as the default one ("aliyun_qwen").
std::string_view canonical_asr_provider(std::string_view provider_id);
// The target of a service name; a service reached with the login probes the site's token path.
std::string diag_target_url(const DiagTargets& targets, std::string_view canonical_provider);

// The error kind of a failure text, or none when it is not a network fault
// (a credential, quota or permission word, or no network word at all).
std::optional<std::string_view> diag_error_kind(std::string_view error_text);

// Connect limit 2 s, request limit 3 s, no pooled connections; the proxy by
// mode ("auto" and "none": none at all). Fails with "invalid_manual_proxy"
// or "client_build_failed".
std::expected<std::shared_ptr<net::HttpClient>, std::string_view> build_diag_client(const config::ProxyMode& mode);

// One HEAD request under a 3 s limit; any response is `ok`.
boost::asio::awaitable<DiagProbeResult> diag_probe_request(std::shared_ptr<net::HttpClient> client, std::string url);
// Both probes at once on one client; the site's result first.
boost::asio::awaitable<std::pair<DiagProbeResult, DiagProbeResult>> run_diag_probes(
    std::shared_ptr<net::HttpClient> client, std::string site_url, std::string target_url);

// "ok/120ms/status=404", "ok/120ms", "timeout/3000ms", "error/57ms".
std::string fmt_diag_probe_result(const DiagProbeResult& result);
// The URL's host, or "unknown".
std::string url_host_string(std::string_view url);

// The trigger and its guard. Any thread; start() never blocks.
class AsrNetworkDiagnosis {
 public:
  using ProxyModeSource = std::function<config::ProxyMode()>;
  AsrNetworkDiagnosis(const core::Clock& clock, DiagTargets targets, ProxyModeSource proxy_mode);
  AsrNetworkDiagnosis(const AsrNetworkDiagnosis&) = delete;
  AsrNetworkDiagnosis& operator=(const AsrNetworkDiagnosis&) = delete;

  // After a cloud speech failure of `provider_id` with `error_text`: spawns
  // one detached diagnosis on `runtime` unless the text is no network fault,
  // one is running, or the last started less than 60 s ago (each a debug line).
  void start(core::runtime::Runtime& runtime, std::string_view provider_id, std::string_view error_text);

  bool in_flight() const { return state_->in_flight.load(); }

 private:
  struct State {
    std::atomic<bool> in_flight{false};
    std::mutex mutex;
    std::optional<std::chrono::steady_clock::time_point> last_started;
  };
  const core::Clock& clock_;
  DiagTargets targets_;
  ProxyModeSource proxy_mode_;
  std::shared_ptr<State> state_ = std::make_shared<State>();  // shared with the running task
};

// The process's diagnosis, on the runtime of the calling task, with the
// default targets and the shared HTTP clients' proxy mode. Called outside a
// task it does nothing.
void start_asr_network_diagnosis(std::string_view provider_id, std::string_view error_text);

}  // namespace orvane::asr::cloud
