#include "agent_tools/shell_runners.h"

#include <unistd.h>

#include <boost/asio/this_coro.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "agent/secret_filters.h"
#include "core/process/child_process.h"
#include "core/system_error.h"
#include "core/text.h"

extern char** environ;

namespace orvane::agent {

namespace shell_runners {

namespace asio = boost::asio;

// The character locale the command would inherit, by the C library's order.
bool has_utf8_character_locale(const sandbox::SandboxEnvironment& environment) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const auto found = environment.find(name);
    if (found == environment.end() || found->second.empty()) continue;
    const std::string lower = core::ascii_lower(found->second);
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return false;
}

// What an unapproved command gets of the application's environment: a
// login's basics, the locale, the XDG base folders and Codex's home (where
// the sandbox finds the sign-in it hides). Nothing else, so that no
// credential whatever its name (a database URL, a webhook, a DSN, a
// personal token) reaches a command, and through its output the model.
constexpr std::array<std::string_view, 14> kPassedNames = {
    "PATH",          "HOME",           "USER",           "LOGNAME",        "LANG",
    "LANGUAGE",      "TERM",           "TZ",             "XDG_CONFIG_HOME", "XDG_DATA_HOME",
    "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "CODEX_HOME"};
// The locale's own variables as glibc knows them; other LC_ names (which
// sshd forwards) carry whatever people put in them.
constexpr std::array<std::string_view, 13> kLocaleNames = {
    "LC_ALL",     "LC_CTYPE", "LC_NUMERIC", "LC_TIME",      "LC_COLLATE",     "LC_MONETARY",      "LC_MESSAGES",
    "LC_PAPER",   "LC_NAME",  "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"};
constexpr std::array<std::string_view, 10> kProxyNames = {"HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY", "FTP_PROXY",
                                                          "http_proxy", "https_proxy", "all_proxy", "no_proxy", "ftp_proxy"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A proxy address without "user:pass@", with a scheme or without one
// ("user:pass@host:port"); any other text as it is.
std::string without_user_information(std::string value) {
  const std::size_t scheme_end = value.find("://");
  const std::size_t authority = scheme_end == std::string::npos ? 0 : scheme_end + 3;
  const std::size_t authority_end = std::min(value.find_first_of("/?#", authority), value.size());
  const std::size_t at = std::string_view(value).substr(authority, authority_end - authority).rfind('@');
  if (at != std::string_view::npos) value.erase(authority, at + 1);
  return value;
}

// Every entry of the application's environment, name and value.
template <class Visit>
void for_each_environment_entry(Visit visit) {
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    visit(text.substr(0, equals), std::string(text.substr(equals + 1)));
  }
}

// A PATH, and a UTF-8 character locale: bash and the programs it starts then
// print UTF-8, which the output is read as.
void complete_environment(sandbox::SandboxEnvironment& environment) {
  if (auto path = environment.find("PATH"); path == environment.end() || core::is_blank(path->second)) {
    environment["PATH"] = kDefaultShellPath;
  }
  if (!has_utf8_character_locale(environment)) {
    environment.erase("LC_ALL");
    environment.erase("LC_CTYPE");
    environment["LANG"] = "C.UTF-8";
  }
}

}  // namespace shell_runners

Result<std::vector<std::string>> bash_argv(const std::string& command) {
  if (::access(kShellProgram, X_OK) != 0) return fail(fmt::format("bash is unavailable at {}", kShellProgram));
  return std::vector<std::string>{kShellProgram, "--noprofile", "--norc", "-c", command};
}

sandbox::SandboxEnvironment build_shell_child_environment() {
  using namespace shell_runners;
  sandbox::SandboxEnvironment environment;
  for_each_environment_entry([&](std::string_view name, std::string value) {
    if (listed(kPassedNames, name) || listed(kLocaleNames, name)) environment.emplace(std::string(name), std::move(value));
  });
  complete_environment(environment);
  return environment;
}

sandbox::SandboxEnvironment build_approved_host_environment() {
  using namespace shell_runners;
  sandbox::SandboxEnvironment environment;
  for_each_environment_entry([&](std::string_view name, std::string value) {
    if (is_blocked_env_var(name) || is_secret_env_var(name)) return;
    if (listed(kProxyNames, name)) value = without_user_information(std::move(value));
    environment.emplace(std::string(name), std::move(value));
  });
  complete_environment(environment);
  return environment;
}

boost::asio::awaitable<Result<std::string>> run_shell_command_captured(std::string command,
                                                                       std::filesystem::path working_dir) {
  auto argv = bash_argv(command);
  if (!argv) co_return fail(argv.error());
  std::vector<std::string> entries;
  for (const auto& [name, value] : build_approved_host_environment()) entries.push_back(name + "=" + value);
  const core::process::ChildSpec launch{.argv = std::move(*argv), .environment = std::move(entries),
                                        .working_dir = std::move(working_dir), .pipe_stdin = false};
  auto child = core::process::ChildProcess::spawn(launch, co_await shell_runners::asio::this_coro::executor);
  if (!child) co_return fail("Failed to execute: " + core::system_error_text(child.error()));

  auto capture = co_await core::process::read_output_within(*child, kShellCaptureLimit);
  if (!capture) co_return fail("Failed to read command output: " + capture.error());
  std::optional<int> exit_code;
  if (capture->exceeded) {
    if (auto killed = child->kill_group(); !killed) {
      co_return fail("Assistant shell output exceeded its capture limit, but the process could not be terminated: " +
                     killed.error());
    }
    auto waited = co_await child->wait();
    if (!waited) co_return fail("Failed to execute: " + waited.error());
  } else if (auto waited = co_await child->wait(); waited) {
    exit_code = *waited;
  }

  const std::string out = core::lossy_utf8(capture->stdout_bytes);
  const std::string err = core::lossy_utf8(capture->stderr_bytes);
  std::string text;
  if (capture->exceeded) {
    text = fmt::format("[Assistant shell output truncated after {} captured bytes; process terminated]", kShellCaptureLimit);
    if (!out.empty()) text += "\n" + out;
  } else {
    text = out;
  }
  if (!err.empty()) {
    if (!text.empty()) text += "\n";
    text += "[stderr] " + err;
  }
  if (exit_code && *exit_code != 0) {
    text = text.empty() ? fmt::format("Command exited with code {}", *exit_code)
                        : text + fmt::format("\n(exit code: {})", *exit_code);
  }
  if (text.empty()) text = "(no output)";
  co_return text;
}

}  // namespace orvane::agent
