#pragma once
// Finding the Codex program the user installed and checking that it runs and
// speaks the app-server protocol: `ORVANE_CODEX_BIN` when set, else "codex" in
// the folders of PATH, read afresh on every call; then "--version" and
// "app-server --help", each within a time limit. Nothing is cached here.
// Failures are only a kind: system errors and the program's output reach the
// log alone.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/codex/codex_failure.h"
#include "core/result.h"

namespace orvane::agent::codex {

inline constexpr std::string_view kCodexBinVariable = "ORVANE_CODEX_BIN";
inline constexpr std::chrono::milliseconds kProbeTimeLimit{60'000};
// The largest launcher script read to tell whether it needs Node.
inline constexpr std::uintmax_t kLargestLauncherScript = 1'048'576;

struct CodexRuntimeInfo {
  std::filesystem::path path;
  std::string version;  // what "--version" printed, trimmed; may be empty
};

struct CodexProbeOutput {
  int exit_code = 0;
  std::string stdout_bytes;
  std::string stderr_bytes;
};

template <class T>
using CodexProbed = std::expected<T, CodexFailureKind>;

// `ORVANE_CODEX_BIN` when set (even empty): an absolute path of an executable
// regular file, links followed, else `invalid_explicit_path`; otherwise the
// first executable "codex" in PATH, else `not_found`. Blocking.
CodexProbed<std::filesystem::path> find_codex_cli();

// Output and error output, each as text and trimmed, joined by "; " when both
// have something; none when both are empty.
std::optional<std::string> probe_output_text(const CodexProbeOutput& output);
// Whether a failed run's output says the Node runtime is missing.
bool is_missing_node_error(std::string_view text);
// Whether `program` is a Node launcher script (a "#!" file of at most 1 MiB
// that mentions node) with no "node" beside the file it resolves to, nor in
// PATH. Any read failure gives false. Blocking.
bool launcher_lacks_node(const std::filesystem::path& program);

// One run of the program with `arguments` in our environment; killed with
// everything it started when `limit` passes (`launch_timeout`).
boost::asio::awaitable<CodexProbed<CodexProbeOutput>> run_codex_probe_command(std::filesystem::path program,
                                                                              std::vector<std::string> arguments,
                                                                              std::chrono::milliseconds limit);

// Finds the program and runs both probes.
boost::asio::awaitable<CodexProbed<CodexRuntimeInfo>> probe_codex_app_server(
    std::chrono::milliseconds limit = kProbeTimeLimit);
// The same, a failure as its kind's message.
boost::asio::awaitable<Result<CodexRuntimeInfo>> ensure_codex_runtime(std::chrono::milliseconds limit = kProbeTimeLimit);

// Our own environment as "NAME=value" entries: what a Codex child starts from.
std::vector<std::string> inherited_environment();

}  // namespace orvane::agent::codex
