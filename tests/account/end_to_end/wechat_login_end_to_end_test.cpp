// A WeChat sign-in through the end-to-end host's command dispatcher, kept in
// the session's Secret Service and restored by the next start of the host.
// The login token goes under its real entry name, so the test runs only on
// the throwaway keyring of the test scripts (ORVANE_REQUIRE_SECRET_SERVICE=1).
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform_linux/secret_credential_store.h"
#include "support/fake_account_service.h"
#include "support/running_child.h"
#include "support/temp_dir.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace orvane::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Used both in the service's answer and in the search of the logs, so it has to be a text that
// nothing else would print.
constexpr std::string_view kToken = "tok-e2e-5f1c";

// curl may hand over one answer in several pieces, so each is appended. The data has no
// terminating zero, hence the explicit length, and returning any other number than was passed in
// would make curl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The host started on `config_base`, its commands called as a page calls them.
class Host {
 public:
  // `extra`: further arguments of the host (a start by link: "--link", the link).
  Host(const std::filesystem::path& config_base, const std::string& account_service,
       const std::vector<std::string>& extra = {})
      : child_(arguments(config_base, account_service, extra), environment()) {
    // The port is known only from this line of the child's output. If the line never comes, port_
    // stays 0 and later calls get "no answer" instead of reaching some other server.
    const std::string banner = "listening on http://127.0.0.1:";
    // An EXPECT, since a fatal assertion returns from the function in a way a constructor does not
    // allow. The check for npos below does the early return instead.
    EXPECT_TRUE(child_.wait_for_output(banner, 30s)) << child_.output();
    // The banner's line may arrive in pieces: wait for its end before reading the port.
    const auto at = child_.output().find(banner);
    if (at == std::string::npos) return;
    const auto line_ended = [&] { return child_.output().find('\n', at) != std::string::npos; };
    // At most 100 waits of 100 ms, about 10 s. Each waits for one newline more than the output
    // holds now, and line_ended() looks only behind the banner, so newlines of earlier lines do
    // not count.
    for (int wait = 0; wait < 100 && !line_ended(); ++wait) {
      const auto lines = static_cast<std::size_t>(std::count(child_.output().begin(), child_.output().end(), '\n'));
      (void)child_.wait_for_output("\n", lines + 1, 100ms);
    }
    // stoi stops at the first character that is not a digit. Had only "402" of "40213" arrived, it
    // would have taken 402 for the port, which is why the line's end is awaited first.
    if (line_ended()) port_ = std::stoi(child_.output().substr(at + banner.size()));
  }
  // Closes standard input, on which the host writes out its log and exits,
  // and returns everything it printed (its log goes to the console).
  std::string finish() {
    // Must come before stop(): signal 0 ends nothing, so with its input still open the host would
    // run on until the 30 s are over. The output is taken last, to include what the host logs
    // while it exits.
    child_.close_input();
    (void)child_.stop(0, 30s);  // signal 0: only waits for the exit
    return child_.output();
  }

  // {"ok": bool, "value": <answer or message>}
  json invoke(const std::string& command, const json& args = json::object()) {
    // Owns the handle, so that both returns below clean it up.
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    // The command is put into the query unescaped, which suits names made of letters and
    // underscores only.
    const std::string url = "http://127.0.0.1:" + std::to_string(port_) + "/__orvane/invoke?window=main&cmd=" + command;
    const std::string body = args.dump();
    std::string answer;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // Also turns the request into a POST. curl keeps the pointer and does not copy the text, so
    // body has to live until the transfer is over.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
    // A failed transfer has the same shape as a refused command, so a test's check of "ok" fails
    // with a readable message.
    if (curl_easy_perform(curl.get()) != CURLE_OK) return {{"ok", false}, {"value", "no answer"}};
    // An answer that is not JSON becomes a discarded value instead of an exception.
    return json::parse(answer, nullptr, false);
  }

 private:
  static std::vector<std::string> arguments(const std::filesystem::path& config_base, const std::string& account_service,
                                            const std::vector<std::string>& extra) {
    // The first element is the program itself. The extra arguments go last, after the options that
    // each start needs.
    std::vector<std::string> argv{ORVANE_E2E_HOST,  "--config-base",    config_base.string(),
                                  "--account-service", account_service, "--secret-service"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }

  // Ours, with every line of the flows logged.
  static std::vector<std::string> environment() {
    // An inherited ORVANE_LOG is left out, or the child would have two entries of that name and
    // might use the wrong one. The rest is passed on, as the host needs the session bus address to
    // reach the Secret Service.
    std::vector<std::string> env{"ORVANE_LOG=trace"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!std::string_view(*entry).starts_with("ORVANE_LOG=")) env.emplace_back(*entry);
    }
    return env;
  }

  RunningChild child_;
  int port_ = 0;
};

// Only the exact value "1" counts. Unset, empty or "true" skips the tests, so a developer's own
// keyring is not touched by accident.
bool secret_service_required() {
  const char* required = std::getenv("ORVANE_REQUIRE_SECRET_SERVICE");
  return required != nullptr && std::string_view(required) == "1";
}

// A file that cannot be opened reads as an empty string, which the callers' comparisons then
// reject.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Two hosts run one after the other on the same config directory and service. Whatever the second
// knows of the session must therefore come from disk or from the keyring, which the test also
// reads itself between the runs.
TEST(WechatLoginEndToEnd, SignsInStaysSignedInAcrossARestartAndLogsNoToken) {
  if (!secret_service_required()) GTEST_SKIP() << "needs the test scripts' private Secret Service";
  TempDir base;
  FakeAccountService service;
  service.script_wechat_login(kToken, "42", "小明", /*pending_polls=*/2);
  service.on(AccountRoute::logout, HttpReply{.status = 204});
  platform::SecretCredentialStore secrets;
  std::string logged;

  {
    // The block ends the first host before the second starts, so the two never share the config
    // directory at the same time.
    Host host(base.path(), service.base_url());
    const json authorize = host.invoke("wechat_get_authorize_url");
    ASSERT_EQ(authorize["ok"], true) << authorize;
    json poll;
    // Polls one and two are answered as pending and the third as completed, matching pending_polls
    // above. The check after the loop therefore sees the third answer.
    for (int attempt = 0; attempt < 3; ++attempt) {
      poll = host.invoke("wechat_poll_login", {{"state", authorize["value"]["state"]}});
      ASSERT_EQ(poll["ok"], true) << poll;
    }
    ASSERT_EQ(poll["value"]["status"], "completed");
    const json login = host.invoke("login_with_wechat_code", {{"code", poll["value"]["code"]}});
    ASSERT_EQ(login["ok"], true) << login;
    EXPECT_EQ(login["value"]["user"]["displayName"], "小明");
    logged += host.finish();
  }
  // Read by the test process itself, so this shows that the token reached the Secret Service and
  // not just the host's memory.
  EXPECT_EQ(secrets.get_secret("Orvane Safe Storage", "auth_token").value_or(""), kToken);
  const std::filesystem::path config_dir = base.path() / "Orvane";
  const json on_disk = json::parse(read_file(config_dir / "config.json"), nullptr, false);
  // The whole object is compared: a token written into the config next to the user would fail
  // here.
  EXPECT_EQ(on_disk["auth"], json::parse(R"({"user":{"id":"42","displayName":"小明","avatarUrl":null}})"));

  {
    Host restarted(base.path(), service.base_url());
    // This process has seen no sign-in, so a profile can come only from the restored token. The
    // header check below shows it is the same one.
    const json profile = restarted.invoke("fetch_user_profile");
    ASSERT_EQ(profile["ok"], true) << profile;
    EXPECT_EQ(profile["value"]["id"], "42");
    const auto asked = service.requests(AccountRoute::me);
    ASSERT_EQ(asked.size(), 2u);  // the login's and the restored session's
    EXPECT_EQ(asked[1].header("Authorization"), "Bearer " + std::string(kToken));
    // Also clears the keyring entry, which would otherwise still be there for the tests that
    // follow.
    EXPECT_EQ(restarted.invoke("logout")["ok"], true);
    logged += restarted.finish();
  }
  EXPECT_FALSE(secrets.get_secret("Orvane Safe Storage", "auth_token").has_value());

  EXPECT_NE(logged.find("[Auth] Session restored from keychain"), std::string::npos) << logged;
  // Searches the trace output of both runs, sign-in and restore alike.
  EXPECT_EQ(logged.find(kToken), std::string::npos) << logged;
}

// The default collection of the private gnome-keyring, locked as autologin
// leaves it, and unlocked again with the scripts' password ("pw") through
// gnome-keyring's own interface, since no prompt can be shown here.
class DefaultCollection {
 public:
  // Errors are not reported here. Without a service or a default collection the pointers stay
  // null, and lock() and unlock_with_password() then return false, which the test asserts on.
  DefaultCollection() {
    service_ = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, nullptr);
    if (service_) {
      collection_ = secret_collection_for_alias_sync(service_, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                                     nullptr, nullptr);
    }
  }
  // Both are references this object owns, and g_object_unref does not accept null, hence the
  // checks.
  ~DefaultCollection() {
    if (collection_) g_object_unref(collection_);
    if (service_) g_object_unref(service_);
  }
  // A copy would release the same two references a second time.
  DefaultCollection(const DefaultCollection&) = delete;
  DefaultCollection& operator=(const DefaultCollection&) = delete;

  bool lock() {
    // A list of one element on the stack, so there is nothing to free. The call returns how many
    // objects it locked, and 1 means that this collection is now locked.
    GList objects{collection_, nullptr, nullptr};
    return collection_ && secret_service_lock_sync(service_, &objects, nullptr, nullptr, nullptr) == 1;
  }

  // Works in two calls: OpenSession gives a session path, and the password wrapped in a secret for
  // that session then goes to the unlock method. Returns false when either call fails.
  bool unlock_with_password(std::string_view password) {
    if (!collection_) return false;
    // Both calls use the same connection, because a session belongs to the client that opened it.
    GDBusConnection* bus = g_dbus_proxy_get_connection(G_DBUS_PROXY(service_));
    // "plain" means no encryption, so the password crosses the bus as it is. The algorithm takes
    // an empty string as its input.
    GVariant* opened = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
        g_variant_new("(sv)", "plain", g_variant_new_string("")), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        nullptr);
    if (!opened) return false;
    GVariant* output = nullptr;
    const char* session = nullptr;
    // The v is a new reference to release, while &o only points into opened. So opened must be
    // kept until the session path has been copied into the secret.
    g_variant_get(opened, "(v&o)", &output, &session);
    // The parts are the session, the algorithm's parameters (none for plain), the password's bytes
    // and the content type. It starts as a floating reference that the next call's arguments take
    // over, so it is not released here.
    GVariant* secret = g_variant_new("(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                                     g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.data(), password.size(), 1),
                                     "text/plain");
    GVariant* unlocked = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
        g_variant_new("(o@(oayays))", g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection_)), secret), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    // Released before the result is checked, so that the failing path frees them too.
    g_variant_unref(output);
    g_variant_unref(opened);
    if (!unlocked) return false;
    g_variant_unref(unlocked);
    return true;
  }

 private:
  SecretService* service_ = nullptr;
  SecretCollection* collection_ = nullptr;
};

// Starts from the state a sign-in leaves behind, a token in the keyring and a user in the config,
// and runs one host with the keyring locked and another with it open.
TEST(SessionRestoreEndToEnd, ALockedKeyringAtStartSignsNobodyOutAndTheSessionComesBackWhenItOpens) {
  if (!secret_service_required()) GTEST_SKIP() << "needs the test scripts' private Secret Service";
  TempDir base;
  FakeAccountService service;
  service.on(AccountRoute::me, HttpReply::json(R"({"user":{"id":"42","displayName":"小明","avatarUrl":null}})"));
  platform::SecretCredentialStore secrets;
  // Stored while the collection is still open; the lock follows further down.
  ASSERT_TRUE(secrets.set_secret("Orvane Safe Storage", "auth_token", kToken));
  const std::filesystem::path config = base.path() / "Orvane" / "config.json";
  std::filesystem::create_directories(config.parent_path());
  std::ofstream(config) << R"({"auth":{"user":{"id":"42","displayName":"小明","avatarUrl":null}}})";
  DefaultCollection keyring;
  ASSERT_TRUE(keyring.lock());
  // Makes sure the setup works: a locked store must answer with its own kind of error, since "no
  // token" would be a reason to drop the session.
  ASSERT_EQ(secrets.get_secret("Orvane Safe Storage", "auth_token").error().kind, platform::CredentialErrorKind::locked);

  std::string logged;
  {
    Host locked_start(base.path(), service.base_url());
    // To the page this looks like being signed out. The difference lies in what is kept, which the
    // checks after this block read.
    EXPECT_EQ(locked_start.invoke("fetch_user_profile")["value"], "NOT_LOGGED_IN");
    logged += locked_start.finish();
  }
  // The saved user must survive the locked start, or the next one would find a token without its
  // user.
  EXPECT_FALSE(json::parse(read_file(config), nullptr, false)["auth"].is_null());
  ASSERT_TRUE(keyring.unlock_with_password("pw"));
  EXPECT_EQ(secrets.get_secret("Orvane Safe Storage", "auth_token").value_or(""), kToken);

  {
    // A new process, because the line checked below reports the restore at a start.
    Host unlocked_start(base.path(), service.base_url());
    const json profile = unlocked_start.invoke("fetch_user_profile");
    EXPECT_EQ(profile["ok"], true) << profile;
    logged += unlocked_start.finish();
  }
  // The first line comes from the locked start and the second from the open one. The two lines
  // that must be absent would mean that either start had thrown away half of the session.
  EXPECT_NE(logged.find("[Auth] Credential store unavailable at startup"), std::string::npos) << logged;
  EXPECT_NE(logged.find("[Auth] Session restored from keychain"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("[Auth] Deleted orphan keychain token"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("[Auth] Cleared stale auth snapshot"), std::string::npos) << logged;
  (void)secrets.delete_secret("Orvane Safe Storage", "auth_token");
}

// With a config that cannot be parsed, the host cannot tell whether the stored token still belongs
// to a user. It must then leave both halves as they are.
TEST(WechatLoginEndToEnd, AnUnreadableConfigLeavesTheStoredTokenAndTheFileAlone) {
  if (!secret_service_required()) GTEST_SKIP() << "needs the test scripts' private Secret Service";
  TempDir base;
  FakeAccountService service;
  platform::SecretCredentialStore secrets;
  ASSERT_TRUE(secrets.set_secret("Orvane Safe Storage", "auth_token", kToken));
  const std::filesystem::path config = base.path() / "Orvane" / "config.json";
  std::filesystem::create_directories(config.parent_path());
  std::ofstream(config) << "{ damaged";

  Host host(base.path(), service.base_url());
  EXPECT_EQ(host.invoke("fetch_user_profile")["value"], "NOT_LOGGED_IN");
  const std::string logged = host.finish();

  EXPECT_NE(logged.find("[Auth] Skipping startup keychain reconciliation because config is unavailable"),
            std::string::npos)
      << logged;
  EXPECT_EQ(secrets.get_secret("Orvane Safe Storage", "auth_token").value_or(""), kToken);
  // Compared as text: the damaged file must not be replaced by a fresh default one.
  EXPECT_EQ(read_file(config), "{ damaged");
  // Nothing is sent although a token is in the keyring, so it was not used without its user.
  EXPECT_TRUE(service.requests().empty());
  (void)secrets.delete_secret("Orvane Safe Storage", "auth_token");
}

TEST(BrowserLoginEndToEnd, ACallbackLinkTheAppStartedWithSignsInAndIsForgotten) {
  if (!secret_service_required()) GTEST_SKIP() << "needs the test scripts' private Secret Service";
  TempDir base;
  FakeAccountService service;
  service.on(AccountRoute::supabase_exchange,
             HttpReply::json(R"({"token":"tok-google-9d2","user":{"id":"g-1","display_name":"Ada"}})"));
  service.on(AccountRoute::identity_link, HttpReply{.status = 204});
  service.on(AccountRoute::logout, HttpReply{.status = 204});
  // The state is in the query and the token in the fragment. The host gets the link as a start
  // argument, the page gets it from the command below.
  const std::string link = "app.kestova.desktop://auth/callback?state=st-1#access_token=at-secret-77";

  Host host(base.path(), service.base_url(), {"--link", link});
  EXPECT_EQ(host.invoke("get_current_deep_link_urls")["value"], json::array({link}));
  // The expected state equals the link's st-1, without which the link would be refused before
  // anything is sent.
  const json login = host.invoke("login_with_supabase_callback", {{"callbackUrl", link}, {"expectedState", "st-1"}});
  ASSERT_EQ(login["ok"], true) << login;
  EXPECT_EQ(login["value"]["user"], json::parse(R"({"id":"g-1","displayName":"Ada","avatarUrl":null})"));
  // Once tried, the link is no longer handed out, so a page that loads again does not use its
  // token a second time.
  EXPECT_EQ(host.invoke("get_current_deep_link_urls")["value"], json::array());
  EXPECT_EQ(service.requests(AccountRoute::supabase_exchange).at(0).body, R"({"accessToken":"at-secret-77"})");
  // Removes the token from the keyring, as the next test expects none of it.
  EXPECT_EQ(host.invoke("logout")["ok"], true);
  const std::string logged = host.finish();
  // Two secrets are searched for, the link's access token and the login token it was exchanged
  // for, in a trace log of a run that got the link both as an argument and in a command.
  EXPECT_EQ(logged.find("at-secret-77"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("tok-google-9d2"), std::string::npos) << logged;
}

}  // namespace
}  // namespace orvane::test
