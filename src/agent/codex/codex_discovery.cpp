#include "agent/codex/codex_discovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/this_coro.hpp>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "agent/node_executable.h"
#include "agent_records/log_target.h"
#include "core/process/child_process.h"
#include "core/runtime/blocking.h"
#include "core/runtime/time.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"

extern char** environ;

namespace orvane::agent::codex {

namespace codex_discovery {

namespace fs = std::filesystem;

// Output beyond this is not read; no version text or help page comes near it.
constexpr std::size_t kProbeOutputBudget = 1 << 20;

bool is_executable_file(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

CodexFailureKind spawn_failure_kind(int error) {
  if (error == ENOENT || error == ENOTDIR) return CodexFailureKind::not_found;
  if (error == EACCES || error == EPERM) return CodexFailureKind::permission_denied;
  return CodexFailureKind::launch_failed;
}

}  // namespace codex_discovery

using codex_discovery::fs::path;

std::vector<std::string> inherited_environment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  return environment;
}

CodexProbed<path> find_codex_cli() {
  if (const char* explicit_path = std::getenv(std::string(kCodexBinVariable).c_str())) {
    const path program(explicit_path);
    if (program.is_absolute() && codex_discovery::is_executable_file(program)) return program;
    return std::unexpected(CodexFailureKind::invalid_explicit_path);
  }
  const char* search_path = std::getenv("PATH");
  if (auto found = find_in_directories("codex", search_path_directories(search_path ? search_path : ""))) return *found;
  return std::unexpected(CodexFailureKind::not_found);
}

std::optional<std::string> probe_output_text(const CodexProbeOutput& output) {
  const std::string out(core::trim_white_space(core::lossy_utf8(output.stdout_bytes)));
  const std::string err(core::trim_white_space(core::lossy_utf8(output.stderr_bytes)));
  if (!out.empty() && !err.empty()) return out + "; " + err;
  if (!out.empty()) return out;
  if (!err.empty()) return err;
  return std::nullopt;
}

bool is_missing_node_error(std::string_view text) {
  const std::string lower = core::ascii_lower(text);
  const auto has = [&](std::string_view part) { return lower.find(part) != std::string::npos; };
  // GNU env quotes the program it could not find: "env: 'node': No such file or directory".
  if ((has("env: node") || has("env: 'node'") || has("env: \xE2\x80\x98node\xE2\x80\x99")) && has("no such file"))
    return true;
  return has("node") && (has("is not recognized") || has("cannot find") || has("could not find"));
}

bool launcher_lacks_node(const path& program) {
  std::error_code error;
  const path resolved = codex_discovery::fs::canonical(program, error);
  if (error) return false;
  const auto size = codex_discovery::fs::file_size(resolved, error);
  if (error || size > kLargestLauncherScript) return false;
  std::ifstream file(resolved, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.good() && !file.eof()) return false;
  if (!text.starts_with("#!")) return false;
  if (core::ascii_lower(core::lossy_utf8(text)).find("node") == std::string::npos) return false;
  if (find_in_directories("node", {resolved.parent_path()})) return false;
  return !find_node_executable();
}

boost::asio::awaitable<CodexProbed<CodexProbeOutput>> run_codex_probe_command(path program,
                                                                              std::vector<std::string> arguments,
                                                                              std::chrono::milliseconds limit) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const core::process::ChildSpec launch{
      .argv = std::move(argv), .environment = inherited_environment(), .working_dir = {}, .pipe_stdin = false};
  auto child = core::process::ChildProcess::spawn(launch, co_await boost::asio::this_coro::executor);
  if (!child) {
    log::warn(kLogTarget, "[CodexRuntime] Failed to start {}: {}", program.string(),
              core::system_error_text(child.error()));
    co_return std::unexpected(codex_discovery::spawn_failure_kind(child.error().value()));
  }
  auto run = [](core::process::ChildProcess& started) -> boost::asio::awaitable<Result<CodexProbeOutput>> {
    auto output = co_await core::process::read_output_within(started, codex_discovery::kProbeOutputBudget);
    if (!output) co_return fail(output.error());
    if (output->exceeded) (void)started.kill_group();
    auto code = co_await started.wait();
    if (!code) co_return fail(code.error());
    co_return CodexProbeOutput{*code, std::move(output->stdout_bytes), std::move(output->stderr_bytes)};
  };
  auto finished = co_await core::runtime::timeout(limit, run(*child));
  if (!finished) {
    log::warn(kLogTarget, "[CodexRuntime] {} did not end within {} ms", program.string(), limit.count());
    co_return std::unexpected(CodexFailureKind::launch_timeout);
  }
  if (!*finished) {
    log::warn(kLogTarget, "[CodexRuntime] Failed to run {}: {}", program.string(), finished->error());
    co_return std::unexpected(CodexFailureKind::launch_failed);
  }
  co_return std::move(**finished);
}

boost::asio::awaitable<CodexProbed<CodexRuntimeInfo>> probe_codex_app_server(std::chrono::milliseconds limit) {
  auto find = [] { return find_codex_cli(); };
  auto program = co_await core::runtime::spawn_blocking(std::move(find));
  if (!program) co_return std::unexpected(program.error());

  std::vector<std::string> version_arguments{"--version"};
  auto version_run = co_await run_codex_probe_command(*program, std::move(version_arguments), limit);
  if (!version_run) co_return std::unexpected(version_run.error());
  if (version_run->exit_code != 0) {
    auto check = [launcher = *program] { return launcher_lacks_node(launcher); };
    if (co_await core::runtime::spawn_blocking(std::move(check))) co_return std::unexpected(CodexFailureKind::missing_dependency);
    const auto text = probe_output_text(*version_run);
    log::warn(kLogTarget, "[CodexRuntime] {} --version exited with {}", program->string(), version_run->exit_code);
    co_return std::unexpected(text && is_missing_node_error(*text) ? CodexFailureKind::missing_dependency
                                                                   : CodexFailureKind::stale_launcher);
  }
  std::string version(core::trim_white_space(core::lossy_utf8(version_run->stdout_bytes)));
  if (version.empty()) version = core::trim_white_space(core::lossy_utf8(version_run->stderr_bytes));

  std::vector<std::string> help_arguments{"app-server", "--help"};
  auto help_run = co_await run_codex_probe_command(*program, std::move(help_arguments), limit);
  if (!help_run) co_return std::unexpected(help_run.error());
  if (help_run->exit_code != 0) {
    log::warn(kLogTarget, "[CodexRuntime] {} app-server --help exited with {}", program->string(), help_run->exit_code);
    co_return std::unexpected(CodexFailureKind::unsupported_version);
  }
  co_return CodexRuntimeInfo{std::move(*program), std::move(version)};
}

boost::asio::awaitable<Result<CodexRuntimeInfo>> ensure_codex_runtime(std::chrono::milliseconds limit) {
  auto probed = co_await probe_codex_app_server(limit);
  if (!probed) co_return fail(std::string(failure_kind_message(probed.error())));
  co_return std::move(*probed);
}

}  // namespace orvane::agent::codex
