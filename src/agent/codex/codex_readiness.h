#pragma once
// Whether the Codex program can serve the assistant: the two probes, then a
// real app-server child started for the sign-in mode, initialised and
// stopped again. One cached answer per process, behind one lock held for a
// whole check; passing failures (launch, time-out, handshake) get one more
// try and are never cached.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "agent/codex/codex_discovery.h"
#include "agent/codex/codex_home.h"
#include "agent/codex/codex_records.h"
#include "config/ai/ai_settings.h"
#include "core/runtime/async_mutex.h"

namespace orvane::agent::codex {

inline constexpr std::string_view kCodexReadyMessage = "本机 Codex app-server 已成功启动并完成初始化";

CodexAvailability codex_availability_from_failure(CodexFailureKind kind);

struct CodexReadinessRequest {
  CodexHomeMode mode = CodexHomeMode::system;
  std::filesystem::path config_dir;
  config::CodexNetworkSettings network;
  std::chrono::milliseconds probe_limit = kProbeTimeLimit;
};

// Equal when nothing a check depends on changed: the program found now (the
// file it resolves to, by device, inode, size and modification time) or the
// kind of failure finding it, the mode, the configuration folder, PATH and the
// network settings. Starts no process; blocking (file metadata).
std::string codex_readiness_cache_key(const CodexReadinessRequest& request);

boost::asio::awaitable<CodexAvailability> check_codex_readiness(const CodexReadinessRequest& request);
boost::asio::awaitable<CodexAvailability> check_codex_readiness_with_rescan(const CodexReadinessRequest& request);

class CodexReadinessCache {
 public:
  // The cached answer when `force` is false and the key still matches; otherwise a check.
  boost::asio::awaitable<CodexAvailability> readiness(CodexReadinessRequest request, bool force);

 private:
  core::runtime::AsyncMutex lock_;
  std::optional<std::pair<std::string, CodexAvailability>> entry_;
};

// The one cache of the process, which the two check commands share.
CodexReadinessCache& process_codex_readiness_cache();

}  // namespace orvane::agent::codex
