/*
 * Checks the environment and folders prepared for a Codex child process. Network settings become a
 * list of proxy variables to remove and a map of those to set; a sign-in mode becomes a child
 * spec, either on a shared home or on an isolated copy. The isolated copy takes auth.json and, if
 * there is one, config.toml from its source home, and lives as long as the guard held in the spec.
 * Temporary folders serve as configuration folder and user home, so the real ones are not touched.
 */
#include "agent/codex/codex_home.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::agent::codex {
namespace {

namespace fs = std::filesystem;

// Fields left out stay unset, which differs from the blank strings some tests pass on purpose.
config::CodexNetworkSettings network(std::optional<std::string> mode, std::optional<std::string> url = std::nullopt,
                                     std::optional<std::string> no_proxy = std::nullopt) {
  return {std::move(mode), std::move(url), std::move(no_proxy)};
}

// The vectors are compared as a whole, so the order of these names is part of the expectation.
const std::vector<std::string> kAllProxyNames = {"HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY",
                                                 "http_proxy", "https_proxy", "all_proxy", "no_proxy"};

// A loopback listener on a port of the kernel's choosing, owned by whoever runs it.
struct Listener {
  int fd = -1;
  int port = 0;
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 4);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // The address was zeroed, so bind asked for port 0; getsockname has since filled in the real
    // port, in network byte order.
    port = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

TEST(CodexProxy, ModesAndTheNoProxyList) {
  // The mode is trimmed and compared without regard to case. Manual mode with a blank URL acts
  // like a disabled proxy: all eight names are removed and none is set.
  const auto disabled = codex_proxy_env(network(" MANUAL ", "   "));
  EXPECT_EQ(disabled.removed, kAllProxyNames);
  EXPECT_TRUE(disabled.set.empty());

  // The trimmed URL goes to the six proxy names and the exclusion list to the two no-proxy names,
  // 8 in all. An empty list is replaced by the loopback default.
  const auto manual = codex_proxy_env(network("manual", " http://proxy:8080 ", ""));
  EXPECT_EQ(manual.removed, kAllProxyNames);
  EXPECT_EQ(manual.set.at("https_proxy"), "http://proxy:8080");
  EXPECT_EQ(manual.set.at("NO_PROXY"), "127.0.0.1,localhost");
  EXPECT_EQ(manual.set.size(), 8u);

  // "system" and "none" are auto; with no listener nothing changes.
  for (const char* mode : {"system", "none", "auto"}) {
    // The configured URL is ignored in these modes; only the candidates in the second argument
    // count, and the one given here has no listener.
    const auto automatic = codex_proxy_env(network(mode, "http://ignored:1"), {"http://127.0.0.1:1"});
    EXPECT_TRUE(automatic.removed.empty()) << mode;
    EXPECT_TRUE(automatic.set.empty()) << mode;
  }
}

TEST(CodexProxy, AutoTakesTheFirstListenerOfOurOwnUser) {
  Listener ours;
  // The first candidate does not parse and the second has no listener, so the search has to go on
  // past both to reach the third.
  const auto changes =
      codex_proxy_env(network("auto", std::nullopt, "example.org"), {"not-a-url", "http://127.0.0.1:1", ours.url()});
  EXPECT_EQ(changes.set.at("HTTP_PROXY"), ours.url());
  // A configured exclusion list is used as given, in place of the loopback default.
  EXPECT_EQ(changes.set.at("no_proxy"), "example.org");
}

TEST(CodexProxy, AListenerOfAnotherUserIsNotUsed) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The user has to change before the socket is created, because the socket belongs to whoever
    // creates it. The child leaves through _exit so that it does not run the test program's own
    // exit handlers.
    if (::setuid(65534) != 0) ::_exit(1);
    Listener theirs;
    const int port = theirs.port;
    (void)!::write(ready[1], &port, sizeof port);
    ::pause();
    ::_exit(0);
  }
  int port = 0;
  // The child writes its port only after listen has been called, so once this read returns the
  // port accepts connections.
  ASSERT_EQ(::read(ready[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
  // The child is still listening during this call and is killed only afterwards, so the empty
  // result comes from the owner check and not from a closed port.
  const auto changes = codex_proxy_env(network("auto"), {"http://127.0.0.1:" + std::to_string(port)});
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(changes.set.empty());
}

TEST(CodexHome, SignInModesAndProviders) {
  // Case and surrounding blanks do not matter; an unset or unknown mode falls back to system.
  EXPECT_EQ(normalize_codex_auth_mode(" Managed "), CodexHomeMode::managed);
  EXPECT_EQ(normalize_codex_auth_mode(std::nullopt), CodexHomeMode::system);
  EXPECT_EQ(normalize_codex_auth_mode("oauth"), CodexHomeMode::system);
  EXPECT_EQ(codex_home_mode_for_provider(" CODEX_OAUTH"), CodexHomeMode::managed);
  EXPECT_EQ(codex_home_mode_for_provider("local_codex"), CodexHomeMode::system);
}

TEST(CodexHome, TheManagedHomeAndItsIsolatedCopy) {
  test::TempDir config;
  const auto shared = prepare_codex_child_spec("managed", config.path(), network("disabled"));
  ASSERT_TRUE(shared) << shared.error();
  EXPECT_EQ(shared->codex_home, config / "codex" / "managed-home");
  EXPECT_EQ(shared->home, config / "codex" / "managed-home" / "home");
  // The shared spec leaves the working directory open, unlike the isolated one below, which sets
  // its own.
  EXPECT_FALSE(shared->working_dir);
  EXPECT_TRUE(fs::is_directory(config / "codex" / "managed-home" / "home"));
  // Managed mode keeps its home under the configuration folder, so without one it fails instead of
  // falling back to the user's own home.
  EXPECT_EQ(prepare_codex_child_spec("managed", std::nullopt, network("disabled")).error(), "Orvane Codex 授权目录不可用");

  // Signed out: the login commands work on the shared home, an isolated run cannot start.
  EXPECT_EQ(prepare_isolated_codex_child_spec("managed", config.path(), network("disabled")).error(),
            "助理 Codex 认证隔离失败：Orvane Codex 尚未授权，请先登录后重试");
  // The content is arbitrary but recognisable: the copy is later compared with it byte for byte.
  std::ofstream(config / "codex" / "managed-home" / "auth.json") << R"({"tokens":{}})";
  fs::path folder;
  {
    // The spec owns the isolation guard, so the end of this block removes the run folder; its path
    // is copied out first for the check that follows.
    auto isolated = prepare_isolated_codex_child_spec("managed", config.path(), network("disabled"));
    ASSERT_TRUE(isolated) << isolated.error();
    folder = isolated->isolation->folder();
    EXPECT_EQ(folder.parent_path(), codex_runs_dir(config.path()));
    EXPECT_TRUE(folder.filename().string().starts_with("orvane-assistant-"));
    // Six characters follow the prefix, 17 + 6 = 23 in total, which keeps the names of separate
    // runs apart.
    EXPECT_EQ(folder.filename().string().size(), std::string("orvane-assistant-").size() + 6);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The folder holds a copy of the sign-in, so nobody but its owner may enter it.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(isolated->codex_home, folder / "codex-home");
    EXPECT_EQ(isolated->home, folder / "home");
    EXPECT_EQ(isolated->user_profile, folder / "home");
    EXPECT_EQ(isolated->working_dir, folder / "workspace");
    EXPECT_TRUE(isolated->remove_exec_server_variables);
    std::ifstream placed(folder / "codex-home" / "auth.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(placed), {}), R"({"tokens":{}})");
  }
  EXPECT_FALSE(fs::exists(folder));  // gone with its guard
}

TEST(CodexHome, TheUsersOwnSignInForSystemMode) {
  test::TempDir config, home;
  test::ScopedEnv home_variable("HOME", home.path().string());
  test::ScopedEnv codex_home_variable("CODEX_HOME", "");  // empty: ~/.codex
  EXPECT_EQ(prepare_isolated_codex_child_spec("system", config.path(), network("disabled")).error(),
            "助理 Codex 认证隔离失败：未找到本机 Codex 账号，请切换到Orvane授权后重试");
  // create_directories turns auth.json itself into a folder, so a test for mere existence would
  // wrongly accept it.
  fs::create_directories(home / ".codex" / "auth.json");  // a folder counts as missing
  EXPECT_FALSE(prepare_isolated_codex_child_spec("system", config.path(), network("disabled")));
  // The empty folder has to go first, or the file of the same name could not be created.
  fs::remove(home / ".codex" / "auth.json");
  std::ofstream(home / ".codex" / "auth.json") << "{}";
  auto isolated = prepare_isolated_codex_child_spec("system", config.path(), network("disabled"));
  ASSERT_TRUE(isolated) << isolated.error();
  EXPECT_TRUE(fs::exists(*isolated->codex_home / "auth.json"));

  EXPECT_FALSE(fs::exists(*isolated->codex_home / "config.toml"));  // none to copy

  const auto shared = prepare_codex_child_spec("system", config.path(), network("disabled"));
  EXPECT_FALSE(shared->codex_home);  // the child keeps our CODEX_HOME and HOME
  EXPECT_FALSE(shared->home);
}

// The chat's isolated home reaches the model provider its source home names.
TEST(CodexHome, TheIsolatedHomeCarriesTheSettings) {
  test::TempDir config, home;
  // A CODEX_HOME with a value is the source home itself, so the files sit directly in it and not
  // under .codex.
  test::ScopedEnv codex_home_variable("CODEX_HOME", home.path().string());
  std::ofstream(home / "auth.json") << "{}";
  // The MCP server tables, one with a quoted name, are expected to arrive as well: the copy is not
  // filtered.
  const std::string settings =
      "model_provider = \"local\"\n[model_providers.local]\nbase_url = \"http://127.0.0.1:9/v1\"\n"
      "[mcp_servers.files]\ncommand = \"files-server\"\n[mcp_servers.\"web search\"]\nurl = \"http://127.0.0.1:9\"\n";
  std::ofstream(home / "config.toml") << settings;
  auto isolated = prepare_isolated_codex_child_spec("system", config.path(), network("disabled"));
  ASSERT_TRUE(isolated) << isolated.error();
  std::ifstream copied(*isolated->codex_home / "config.toml");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), settings);
  struct stat info {};
  ASSERT_EQ(::stat((*isolated->codex_home / "config.toml").c_str(), &info), 0);
  // Only the owner may read or write the copy; the mask drops the file type bits that st_mode also
  // carries.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(CodexHome, FoldersACrashLeftBehindAreRemovedAtTheNextStart) {
  test::TempDir config;
  // The folder is named as a real run would name it, prefix plus six characters, and is not empty,
  // so the removal has to be recursive.
  fs::create_directories(codex_runs_dir(config.path()) / "orvane-assistant-abc123" / "codex-home");
  std::ofstream(codex_runs_dir(config.path()) / "orvane-assistant-abc123" / "codex-home" / "auth.json") << "{}";
  remove_stale_codex_runs(config.path());
  // Only the contents go. is_empty throws for a missing path, so the runs folder itself has to
  // survive.
  EXPECT_TRUE(fs::is_empty(codex_runs_dir(config.path())));
}

}  // namespace
}  // namespace orvane::agent::codex
