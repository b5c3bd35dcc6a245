/*
 * Finds out whether the Codex program can be started and spoken to, and remembers the answer. A
 * check probes the program, opens an app-server, performs the handshake and kills the child again;
 * a wrapper repeats it once after a failure that may pass. The cache computes a key from the
 * program file and the settings the check depends on, then serves or replaces its single entry
 * under a lock.
 */
#include "agent/codex/codex_readiness.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include <cstdlib>

#include "agent/codex/codex_app_server.h"
#include "agent/node_executable.h"
#include "agent_records/log_target.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::agent::codex {

namespace codex_readiness {

// Launch failures, launch time-outs and handshake failures may be gone on the next try, so they
// are retried and not cached. The record holds the kind as text, hence the comparison by name.
bool is_passing_failure(const CodexAvailability& record) {
  return !record.available && (record.failure_kind == failure_kind_name(CodexFailureKind::launch_failed) ||
                               record.failure_kind == failure_kind_name(CodexFailureKind::launch_timeout) ||
                               record.failure_kind == failure_kind_name(CodexFailureKind::handshake_failed));
}

// The program as it is now: an npm update replaces the script the PATH link
// names, so the file after links is what must change the key.
std::string program_identity() {
  // With no program found, the failure's name stands in for the identity, so a later installation
  // changes the key and forces a new check.
  auto program = find_codex_cli();
  if (!program) return std::string(failure_kind_name(program.error()));
  struct stat info {};
  if (::stat(program->c_str(), &info) != 0) return program->string();
  // Whole seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005. A replacement
  // of equal size within the same second still changes the key when its nanoseconds differ.
  return fmt::format("{}:{}:{}:{}:{}", program->string(), info.st_dev, info.st_ino, info.st_size,
                     static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000LL + info.st_mtim.tv_nsec);
}

}  // namespace codex_readiness

CodexAvailability codex_availability_from_failure(CodexFailureKind kind) {
  return CodexAvailability{.available = false,
                           .can_start_app_server = false,
                           .command = std::nullopt,
                           .version = std::nullopt,
                           .failure_kind = std::string(failure_kind_name(kind)),
                           .message = std::string(failure_kind_message(kind))};
}

// Looks up the program and reads its file status, so it belongs on the blocking pool. An unset
// PATH counts as empty, as does each unset proxy setting.
std::string codex_readiness_cache_key(const CodexReadinessRequest& request) {
  const char* path = std::getenv("PATH");
  std::string directories;
  for (const auto& directory : search_path_directories(path ? path : "")) directories += directory.string() + ";";
  return fmt::format("{}|{}|{}|{}|{}|{}|{}", codex_readiness::program_identity(),
                     codex_home_mode_name(request.mode), request.config_dir.string(), directories,
                     request.network.proxy_mode.value_or(""), request.network.proxy_url.value_or(""),
                     request.network.no_proxy.value_or(""));
}

// The request is held by reference across suspensions, so it must outlive the coroutine; the
// callers below await it in place.
boost::asio::awaitable<CodexAvailability> check_codex_readiness(const CodexReadinessRequest& request) {
  auto probed = co_await probe_codex_app_server(request.probe_limit);
  if (!probed) co_return codex_availability_from_failure(probed.error());
  auto session = co_await open_codex_app_server(probed->path, std::string(codex_home_mode_name(request.mode)),
                                                request.config_dir, request.network);
  if (!session) {
    log::warn(kLogTarget, "[CodexRuntime] Failed to launch app-server: {}", session.error());
    co_return codex_availability_from_failure(CodexFailureKind::launch_failed);
  }
  auto initialized = co_await initialize_codex_app_server(*session);
  // The child is killed before the handshake result is looked at, so neither outcome leaves it
  // running.
  co_await kill_codex_app_server(*session);
  if (!initialized) {
    log::warn(kLogTarget, "[CodexRuntime] app-server initialize failed: {}", initialized.error());
    co_return codex_availability_from_failure(CodexFailureKind::handshake_failed);
  }
  co_return CodexAvailability{.available = true,
                              .can_start_app_server = true,
                              .command = core::lossy_utf8(probed->path.string()),
                              .version = probed->version,
                              .failure_kind = std::nullopt,
                              .message = std::string(kCodexReadyMessage)};
}

boost::asio::awaitable<CodexAvailability> check_codex_readiness_with_rescan(const CodexReadinessRequest& request) {
  auto record = co_await check_codex_readiness(request);
  if (codex_readiness::is_passing_failure(record)) {
    log::debug(kLogTarget, "[CodexRuntime] Readiness failed before use; rescanning once");
    // Tried once more only; the second record is returned whatever it says.
    record = co_await check_codex_readiness(request);
  }
  co_return record;
}

boost::asio::awaitable<CodexAvailability> CodexReadinessCache::readiness(CodexReadinessRequest request, bool force) {
  auto compute_key = [request] { return codex_readiness_cache_key(request); };
  const std::string key = co_await core::runtime::spawn_blocking(std::move(compute_key));
  // Held through the whole check, so callers arriving together do not each start a child: those
  // waiting with the same key find the stored entry, unless they force a check or the failure was
  // a passing one.
  auto guard = co_await lock_.lock();
  if (!force && entry_ && entry_->first == key) co_return entry_->second;
  auto record = co_await check_codex_readiness_with_rescan(request);
  if (codex_readiness::is_passing_failure(record)) {
    // Drops an older entry as well, even a good one, so the next call checks again. Other failures
    // are stored like successes and last until the key changes or a check is forced.
    entry_.reset();
  } else {
    entry_.emplace(key, record);
  }
  co_return record;
}

// Created on the first call and shared by later ones, so all its users see the same entry and
// lock.
CodexReadinessCache& process_codex_readiness_cache() {
  static CodexReadinessCache cache;
  return cache;
}

}  // namespace orvane::agent::codex
