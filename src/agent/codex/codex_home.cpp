#include "agent/codex/codex_home.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "agent_records/log_target.h"
#include "ai/provider_kinds.h"
#include "config/config_utilities.h"
#include "core/credential_files.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"
#include "net/proxy_environment.h"

namespace orvane::agent::codex {

namespace codex_home {

namespace fs = std::filesystem;

constexpr std::string_view kIsolationFailurePrefix = "助理 Codex 认证隔离失败：";
constexpr int kProxyConnectLimitMs = 120;

std::string lower_trimmed(std::string_view text) { return core::ascii_lower(core::trim_white_space(text)); }

// "http://127.0.0.1:7897" as an IPv4 address and port; none for any other form.
std::optional<sockaddr_in> candidate_address(std::string_view candidate) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (!candidate.starts_with(scheme)) continue;
    std::string_view rest = candidate.substr(scheme.size());
    rest = rest.substr(0, rest.find('/'));
    const auto colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    const std::string host(rest.substr(0, colon));
    int port = 0;
    for (char c : rest.substr(colon + 1)) {
      if (c < '0' || c > '9' || (port = port * 10 + (c - '0')) > 65535) return std::nullopt;
    }
    if (port == 0 || ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return std::nullopt;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
  }
  return std::nullopt;
}

bool accepts_within_limit(const sockaddr_in& address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool accepted = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    accepted = true;
  } else if (errno == EINPROGRESS) {
    pollfd wait{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    accepted = ::poll(&wait, 1, kProxyConnectLimitMs) == 1 &&
               ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  ::close(fd);
  return accepted;
}

// Whether a socket listening on `port` for loopback (or every address)
// belongs to our user, as the kernel's socket tables tell. Another user's
// listener on the same port must not receive our traffic.
bool listener_is_ours(std::uint16_t port) {
  const std::string port_hex = fmt::format(":{:04X}", port);
  const auto uid = std::to_string(::getuid());
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream lines(table);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, owner;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> owner;
      if (state != "0A" || !local.ends_with(port_hex)) continue;
      const std::string host = local.substr(0, local.size() - port_hex.size());
      const bool loopback_or_any = host == "0100007F" || host == "00000000" ||
                                   host == "00000000000000000000000000000000" ||
                                   host == "0000000000000000FFFF00000100007F";
      if (loopback_or_any && owner == uid) return true;
    }
  }
  return false;
}

void put_proxy(CodexEnvChanges& changes, const std::string& proxy, const std::string& no_proxy) {
  auto variables = net::proxy_env_vars(proxy, no_proxy);
  changes.removed = std::move(variables.names);
  changes.set = std::move(variables.values);
}

void remove_all_proxy_variables(CodexEnvChanges& changes) {
  changes.removed.assign(std::begin(net::kProxyVariableNames), std::end(net::kProxyVariableNames));
}

std::optional<fs::path> user_home() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return fs::path(home);
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr && found->pw_dir)
    return fs::path(found->pw_dir);
  return std::nullopt;
}

std::optional<fs::path> user_codex_home() {
  if (const char* home = std::getenv("CODEX_HOME"); home != nullptr && *home != '\0') return fs::path(home);
  if (auto home = user_home()) return *home / ".codex";
  return std::nullopt;
}

// An owner-only copy of a home's settings file; no file is nothing to copy.
bool copy_settings(const fs::path& from, const fs::path& to) {
  std::error_code error;
  if (!fs::is_regular_file(from, error)) return true;
  if (!fs::copy_file(from, to, error)) return false;
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, error);
  return !error;
}

fs::path managed_home(const fs::path& config_dir) { return config_dir / core::kCodexStoreDirName / "managed-home"; }

bool create_private_folder(const fs::path& folder, std::error_code& error) {
  fs::create_directories(folder, error);
  if (error) return false;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  return !error;
}

bool is_regular_file_following_links(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// A link to the sign-in, else a hard link, else a copy only we may read.
bool place_sign_in(const fs::path& sign_in, const fs::path& target) {
  std::error_code error;
  fs::create_symlink(sign_in, target, error);
  if (!error) return true;
  fs::create_hard_link(sign_in, target, error);
  if (!error) return true;
  const int source = ::open(sign_in.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  const int copy = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool copied = copy >= 0;
  char buffer[8192];
  for (ssize_t n = 0; copied && (n = ::read(source, buffer, sizeof buffer)) != 0;) {
    copied = n > 0 && ::write(copy, buffer, static_cast<std::size_t>(n)) == n;
  }
  copied = copied && ::fsync(copy) == 0;
  if (copy >= 0) ::close(copy);
  ::close(source);
  return copied && ::chmod(target.c_str(), 0400) == 0;
}

Result<CodexChildSpec> isolation_failure(std::string_view text) {
  return fail(std::string(kIsolationFailurePrefix) + std::string(text));
}

}  // namespace codex_home

using codex_home::fs::path;

std::string_view codex_home_mode_name(CodexHomeMode mode) {
  return mode == CodexHomeMode::managed ? "managed" : "system";
}

CodexHomeMode normalize_codex_auth_mode(std::optional<std::string_view> mode) {
  return mode && codex_home::lower_trimmed(*mode) == "managed" ? CodexHomeMode::managed : CodexHomeMode::system;
}

// Both read the provider table, whose Codex entries name their home.
CodexHomeMode codex_home_mode_for_provider(std::string_view provider_id) {
  return ai::codex_auth_mode_label(provider_id) == "managed" ? CodexHomeMode::managed : CodexHomeMode::system;
}

CodexEnvChanges codex_proxy_env(const config::CodexNetworkSettings& settings,
                                const std::vector<std::string>& auto_candidates) {
  CodexEnvChanges changes;
  const std::string mode = config::normalize_codex_proxy_mode(settings.proxy_mode);
  std::string no_proxy(core::trim_white_space(settings.no_proxy.value_or("")));
  if (no_proxy.empty()) no_proxy = "127.0.0.1,localhost";
  if (mode == "disabled") {
    codex_home::remove_all_proxy_variables(changes);
    return changes;
  }
  if (mode == "manual") {
    const std::string proxy(core::trim_white_space(settings.proxy_url.value_or("")));
    if (proxy.empty()) {
      codex_home::remove_all_proxy_variables(changes);
    } else {
      codex_home::put_proxy(changes, proxy, no_proxy);
    }
    return changes;
  }
  for (const auto& candidate : auto_candidates) {
    const auto address = codex_home::candidate_address(candidate);
    if (!address || !codex_home::accepts_within_limit(*address)) continue;
    if (!codex_home::listener_is_ours(ntohs(address->sin_port))) {
      log::warn(kLogTarget, "[CodexRuntime] Ignoring proxy listener {} of another user", candidate);
      continue;
    }
    codex_home::put_proxy(changes, candidate, no_proxy);
    break;
  }
  return changes;
}

IsolatedCodexHome::~IsolatedCodexHome() {
  std::error_code ignored;
  codex_home::fs::remove_all(folder_, ignored);
}

Result<CodexChildSpec> prepare_codex_child_spec(std::string_view auth_mode, const std::optional<path>& config_dir,
                                                const config::CodexNetworkSettings& network) {
  CodexChildSpec launch;
  launch.env = codex_proxy_env(network);
  if (normalize_codex_auth_mode(auth_mode) == CodexHomeMode::system) return launch;
  if (!config_dir) return fail("Orvane Codex 授权目录不可用");
  const path home = codex_home::managed_home(*config_dir);
  std::error_code error;
  if (!codex_home::create_private_folder(home, error))
    return fail("创建 Codex 授权目录失败: " + core::system_error_text(error));
  if (!codex_home::create_private_folder(home / "home", error))
    return fail("创建 Codex HOME 目录失败: " + core::system_error_text(error));
  launch.codex_home = home;
  launch.home = home / "home";
  return launch;
}

Result<CodexChildSpec> prepare_isolated_codex_child_spec(std::string_view auth_mode,
                                                         const std::optional<path>& config_dir,
                                                         const config::CodexNetworkSettings& network) {
  path sign_in;
  if (normalize_codex_auth_mode(auth_mode) == CodexHomeMode::system) {
    const auto user_home = codex_home::user_codex_home();
    if (!user_home || !codex_home::is_regular_file_following_links(*user_home / "auth.json"))
      return codex_home::isolation_failure("未找到本机 Codex 账号，请切换到Orvane授权后重试");
    sign_in = *user_home / "auth.json";
  } else {
    if (!config_dir) return codex_home::isolation_failure("Orvane授权目录不可用，请重新登录后重试");
    sign_in = codex_home::managed_home(*config_dir) / "auth.json";
    if (!codex_home::is_regular_file_following_links(sign_in))
      return codex_home::isolation_failure("Orvane Codex 尚未授权，请先登录后重试");
  }

  std::error_code error;
  if (!config_dir || !codex_home::create_private_folder(codex_runs_dir(*config_dir), error))
    return codex_home::isolation_failure("无法创建临时隔离目录，请重试");
  std::string name = (codex_runs_dir(*config_dir) / "orvane-assistant-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) return codex_home::isolation_failure("无法创建临时隔离目录，请重试");
  auto isolation = std::make_shared<IsolatedCodexHome>(path(name));
  const path& folder = isolation->folder();
  for (const char* part : {"codex-home", "home", "workspace"}) {
    if (!codex_home::create_private_folder(folder / part, error))
      return codex_home::isolation_failure("无法初始化临时隔离目录，请重试");
  }
  if (!codex_home::place_sign_in(sign_in, folder / "codex-home" / "auth.json"))
    return codex_home::isolation_failure("无法安全复用 Codex 登录，请切换到Orvane授权后重试");
  // The model provider and profiles the user's Codex needs; its MCP servers are switched off per thread.
  if (!codex_home::copy_settings(sign_in.parent_path() / "config.toml", folder / "codex-home" / "config.toml"))
    return codex_home::isolation_failure("无法初始化临时隔离目录，请重试");

  CodexChildSpec launch;
  launch.env = codex_proxy_env(network);
  launch.codex_home = folder / "codex-home";
  launch.home = folder / "home";
  launch.user_profile = folder / "home";
  launch.working_dir = folder / "workspace";
  launch.isolation = std::move(isolation);
  launch.remove_exec_server_variables = true;
  return launch;
}

Result<std::shared_ptr<IsolatedCodexHome>> make_codex_workspace(const path& config_dir, std::string_view prefix) {
  std::error_code error;
  if (!codex_home::create_private_folder(codex_runs_dir(config_dir), error))
    return fail("无法创建 Codex 工作目录: " + core::system_error_text(error));
  std::string name = (codex_runs_dir(config_dir) / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(name.data()) == nullptr)
    return fail("无法创建 Codex 工作目录: " + core::system_error_text(std::error_code(errno, std::generic_category())));
  return std::make_shared<IsolatedCodexHome>(path(name));
}

path codex_runs_dir(const path& config_dir) { return config_dir / "tmp" / "codex-runs"; }

void remove_stale_codex_runs(const path& config_dir) {
  std::error_code error;
  for (const auto& entry : codex_home::fs::directory_iterator(codex_runs_dir(config_dir), error)) {
    std::error_code ignored;
    codex_home::fs::remove_all(entry.path(), ignored);
    log::info(kLogTarget, "[CodexRuntime] Removed leftover Codex run folder {}", entry.path().string());
  }
}

}  // namespace orvane::agent::codex
