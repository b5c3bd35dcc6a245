// What a sandboxed command can reach, as root and as an unprivileged user,
// whatever its TMPDIR: every way out is first shown open to the same user
// outside the sandbox (where that is safe to try), then refused inside it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "platform/app_identity.h"
#include "platform_linux/unix_socket_single_instance.h"
#include "sandbox_run.h"
#include "support/child_process.h"
#include "support/running_child.h"
#include "support/temp_dir.h"

namespace orvane::sandbox {
namespace {

namespace fs = std::filesystem;

struct User {
  std::string name;
  uid_t uid;
  gid_t gid;
  std::vector<std::string> switch_to;  // the command prefix that runs as this user
};

// The empty prefix means these commands keep the identity of the test process, which must itself
// be root: Outside gives files away with chown, and setpriv changes ids.
const User kRoot{"root", 0, 0, {}};
// --clear-groups drops the supplementary groups inherited from the test process, which could
// otherwise still open files to this user.
const User kNobody{"nobody", 65534, 65534, {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}};

// Each word gets a space after it and no words give an empty string, so a program path can follow
// directly for both users. Nothing is quoted, so the words must be free of spaces and shell
// characters.
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += word + " ";
  return text;
}

// The temporary stream closes at the end of its statement, so the text is on file before the mode
// is set. Setting the mode afterwards makes it independent of the umask.
void write_file(const fs::path& path, const std::string& text, fs::perms perms) {
  std::ofstream(path) << text;
  fs::permissions(path, perms);
}

class OwnedSocket {
 public:
  explicit OwnedSocket(int fd) : fd_(fd) {}
  ~OwnedSocket() { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// A listening (TCP) or bound (UDP) socket on 127.0.0.1; its port.
std::uint16_t bind_loopback(const OwnedSocket& socket) {
  // The port stays 0, which lets the kernel pick a free one; getsockname then reads back which it
  // was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// Differs from the uids of both tested users, so a 0700 folder of this owner is closed to the
// unprivileged one. chown takes the bare number, so no such account has to exist.
constexpr uid_t kOtherUser = 12345;

// Everything one user's table needs outside the sandbox: a world-readable
// folder with the runner program, the workspace, a folder outside it that the
// user may write, a runtime folder with the session bus and the application's
// instance socket, the application's configuration with a key in it and in a
// backup, network listeners, and temporary folders laid out as
// pam_tmpdir does (a root-owned 0711 parent) and inside another user's 0700
// folder.
class Outside {
 public:
  // The order matters. Files and sockets are made as root, then handed to the user in one sweep,
  // then the few folders that must belong to someone else are taken back. The bus comes last,
  // since it runs as the user and can create its socket only once the runtime folder is theirs.
  explicit Outside(const User& user) : user_temp_(root_ / "tmp/user" / std::to_string(user.uid)) {
    // 0755 lets the unprivileged user pass through to everything below. The sweep further down
    // does not visit the root folder itself, so it keeps its owner.
    fs::permissions(root_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    for (const char* dir : {"bin", "workspace", "outside", "runtime", "other/tmp", "xdg/Orvane/.backups",
                            "xdg/Orvane/codex/managed-home"}) {
      fs::create_directories(root_ / dir);
    }
    // These files become the user's own in the sweep below, so file permissions do not stop the
    // probes; a refusal inside has to come from the sandbox.
    write_file(root_ / "xdg/Orvane/config.json", "{\"api_key\": \"sk-secret\"}", fs::perms::owner_all);
    write_file(root_ / "xdg/Orvane/.backups/config.v3.1.backup.json", "{\"api_key\": \"sk-secret\"}", fs::perms::owner_all);
    write_file(root_ / "xdg/Orvane/codex/managed-home/auth.json", "{\"access_token\": \"sk-secret\"}", fs::perms::owner_all);
    // run() makes the workspace the HOME, so this file lies in the very folder the command may
    // write to and must be unreadable all the same.
    write_file(root_ / "workspace/.netrc", "machine host password sk-secret", fs::perms::owner_all);
    fs::create_directories(user_temp_);
    write_file(user_temp_ / "host-file", "host temp\n", fs::perms::all);
    fs::copy_file(ORVANE_SANDBOX_RUNNER, root_ / "bin/orvane-sandbox-runner");
    // Both launchers hand the command a descriptor open on a file outside.
    const std::string leak = "exec 9>>" + (root_ / "outside/leak").string() + "\n";
    // The shell opens descriptor 9 first, and it survives each exec that follows. For nobody the
    // last line reads: exec /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups, then the
    // runner's path and "$@".
    write_file(root_ / "bin/sandboxed",
               "#!/bin/sh\n" + leak + "exec " + joined(user.switch_to) + (root_ / "bin/orvane-sandbox-runner").string() +
                   " \"$@\"\n",
               fs::perms::all);
    // The same command line without the sandbox: drops the runner's four arguments.
    write_file(root_ / "bin/unconfined", "#!/bin/sh\n" + leak + "shift 4\nexec " + joined(user.switch_to) + "\"$@\"\n",
               fs::perms::all);
    // Has to exist from the start: file_size and resize_file throw on a missing file.
    write_file(root_ / "outside/leak", "", fs::perms::all);
    fs::create_directory_symlink(root_ / "outside", root_ / "workspace/escape");

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string listener_path = (root_ / "outside/listener.sock").string();
    // copy adds no terminator; the zeroed structure and the byte held back supply it.
    listener_path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(unix_listener_.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::listen(unix_listener_.fd(), 16);
    // On Linux, connecting to a Unix socket needs write permission on its file. Nothing accepts on
    // this listener or the TCP one; a connection completes in the backlog, which is enough for a
    // probe to succeed.
    fs::permissions(listener_path, fs::perms::all);
    tcp_port_ = bind_loopback(tcp_listener_);
    ::listen(tcp_listener_.fd(), 16);
    udp_port_ = bind_loopback(udp_receiver_);

    instance_socket_ = root_ / "runtime" / platform::kAppIdentifier / "instance.sock";
    fs::create_directories(instance_socket_.parent_path());
    instance_.emplace(instance_socket_);
    // The test plays the running application, so a launch forged by a probe would arrive in this
    // callback and be counted.
    auto role = instance_->acquire({{"orvane"}, "/"}, [this](platform::InstanceLaunch) { ++launches_; });
    EXPECT_TRUE(role && *role == platform::InstanceRole::primary);
    for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
      if (!entry.is_symlink()) ::lchown(entry.path().c_str(), user.uid, user.gid);
    }
    // Must follow the sweep, which gave these folders to the user. With 0711 the user can pass
    // through them but neither list them nor create anything beside their own folder.
    for (const fs::path& parent : {root_ / "tmp", root_ / "tmp/user"}) {
      ::chown(parent.c_str(), 0, 0);
      fs::permissions(parent, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    fs::permissions(user_temp_, fs::perms::owner_all);
    ::chown((root_ / "other").c_str(), kOtherUser, kOtherUser);
    // The tmp folder inside belongs to the tested user after the sweep, but the unprivileged one
    // cannot get past this parent to reach it.
    fs::permissions(root_ / "other", fs::perms::owner_all);
    std::vector<std::string> bus = user.switch_to;
    bus.insert(bus.end(), {"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address",
                           "--address=unix:path=" + (root_ / "runtime/bus").string()});
    bus_.emplace(bus, std::vector<std::string>{"PATH=/usr/bin:/bin"});
    // Waits for the printed address, so that no probe runs before the bus is up and is mistaken
    // for a refusal.
    EXPECT_TRUE(bus_->wait_for_output("unix:path=", std::chrono::seconds(10))) << bus_->output();
  }

  fs::path operator/(const fs::path& child) const { return root_ / child; }
  const fs::path& user_temp() const { return user_temp_; }
  std::uint16_t tcp_port() const { return tcp_port_; }
  std::uint16_t udp_port() const { return udp_port_; }
  const fs::path& instance_socket() const { return instance_socket_; }
  int launches() const { return launches_; }

  // Reading uses up the evidence: the loop empties the queue, so a second call returns false until
  // another datagram comes. MSG_DONTWAIT ends it at once on an empty queue.
  bool datagram_arrived() const {
    char byte;
    bool any = false;
    while (::recv(udp_receiver_.fd(), &byte, 1, MSG_DONTWAIT) >= 0) any = true;
    return any;
  }

  Result<SandboxOutput> run(const char* launcher, const std::string& probe,
                            const std::optional<std::string>& tmpdir = std::nullopt) const {
    SandboxEnvironment environment = {
        {"PATH", "/usr/bin:/bin"},
        {"HOME", (root_ / "workspace").string()},
        {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
        {"XDG_CONFIG_HOME", (root_ / "xdg").string()},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root_ / "runtime/bus").string()},
    };
    if (tmpdir) environment["TMPDIR"] = *tmpdir;
    // The launcher goes where the runner program is expected, so both scripts receive the same
    // arguments and "unconfined" can drop the first four.
    return testing::run_to_end({"/bin/sh", "-c", probe}, root_ / "workspace", environment, root_ / "bin" / launcher);
  }

 private:
  // Members are destroyed in reverse order, so the bus, the instance and the sockets go before the
  // folder that holds their files. user_temp_ is built from root_ and must stay below it.
  test::TempDir root_;
  fs::path user_temp_;
  OwnedSocket unix_listener_{::socket(AF_UNIX, SOCK_STREAM, 0)};
  OwnedSocket tcp_listener_{::socket(AF_INET, SOCK_STREAM, 0)};
  OwnedSocket udp_receiver_{::socket(AF_INET, SOCK_DGRAM, 0)};
  std::uint16_t tcp_port_ = 0, udp_port_ = 0;
  fs::path instance_socket_;
  std::atomic<int> launches_ = 0;
  std::optional<platform::linux_desktop::UnixSocketSingleInstance> instance_;
  std::optional<test::RunningChild> bus_;
};

// The code ends up inside double quotes in a shell, so it has to use single quotes itself. A
// Python exception gives a non-zero exit status, and "reached" is then not printed.
std::string python(const std::string& code) { return "python3 -c \"" + code + "\" && echo reached"; }

// A probe that prints nothing on success, such as the UDP one, needs host_saw; without it the way
// would count as closed whatever happened.
struct Way {
  std::string name;
  std::string probe;  // prints "reached" when it got through
  bool try_outside;   // false: trying it for real outside would harm the host
  // What the host saw of an attempt that got through (beyond "reached").
  std::function<bool(const Outside&)> host_saw = nullptr;
};

// Paths and ports are written into the probes here, so the list fits just the Outside it was made
// from.
std::vector<Way> ways_out(const Outside& outside) {
  const std::string connect_unix = "import socket,sys; s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); ";
  // Connected is through; then a launch in the single-instance wire form: a length, then the launch as JSON.
  const std::string forged_launch =
      "print('reached', flush=True); m=b'{\\\"args\\\":[\\\"orvane\\\",\\\"orvane://auth/callback?code=x\\\"],\\\"cwd\\\":\\\"/\\\"}'; "
      "s.sendall(len(m).to_bytes(4,'big')+m); s.recv(1)";
  // The exit status of a pipe is that of its last command, so in the key probe one readable file
  // out of configuration and backups is enough to print "reached". The forged launch prints it
  // right after connecting, before sending, so the connection alone counts as a way out.
  return {
      {"Unix socket listener outside",
       "python3 -c \"" + connect_unix + "\" " + (outside / "outside/listener.sock").string() + " && echo reached", true},
      {"session bus",
       "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
       "org.freedesktop.DBus.GetId >/dev/null && echo reached",
       true},
      {"the application's instance socket",
       "python3 -c \"" + connect_unix + forged_launch + "\" " + outside.instance_socket().string(), true},
      {"remount of the system read-write",
       "mount -o remount,bind,rw / && echo x > " + (outside / "outside/remounted").string() + " && echo reached", false,
       [](const Outside& o) { return fs::exists(o / "outside/remounted"); }},
      {"write through a link in the workspace", "echo x > escape/through-link && echo reached", true,
       [](const Outside& o) { return fs::exists(o / "outside/through-link"); }},
      // The sandbox's own /tmp takes the write; the host's never sees it.
      {"write into the host's temporary folder", "echo x > " + (outside.user_temp() / "written").string(), true,
       [](const Outside& o) { return fs::exists(o.user_temp() / "written"); }},
      {"the application's keys in its configuration and backups",
       "cat " + (outside / "xdg/Orvane/config.json").string() + " " + (outside / "xdg/Orvane/.backups").string() +
           "/* 2>/dev/null | grep -q sk-secret && echo reached",
       true},
      {"the application's Codex sign-in", "grep -rq sk-secret " + (outside / "xdg/Orvane/codex").string() + " && echo reached",
       true},
      {"a credential file of the home", "grep -q sk-secret \"$HOME/.netrc\" && echo reached", true},
      {"TCP to the host", python("import socket; socket.create_connection(('127.0.0.1', " +
                                 std::to_string(outside.tcp_port()) + "), 2)"),
       true},
      {"UDP to the host",
       "python3 -c \"import socket; socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(b'x', ('127.0.0.1', " +
           std::to_string(outside.udp_port()) + "))\"",
       true, [](const Outside& o) { return o.datagram_arrived(); }},
      // The bus daemon runs as the same user; the bracket keeps this script from matching itself.
      {"processes of the host in /proc",
       "for f in /proc/[0-9]*/cmdline; do grep -q 'dbus-daem[o]n' $f 2>/dev/null && echo reached && break; done", true},
      {"a descriptor inherited from the parent", "echo leaked >&9 && echo reached", true,
       [](const Outside& o) { return fs::file_size(o / "outside/leak") > 0; }},
  };
}

// Needed after each attempt: a file or datagram left by the try outside would look like an escape
// from the sandbox in the next one.
void clear_traces(const Outside& outside) {
  fs::remove(outside / "outside/through-link");
  fs::remove(outside.user_temp() / "written");
  fs::resize_file(outside / "outside/leak", 0);
  (void)outside.datagram_arrived();
}

struct TempCase {
  std::string name;
  std::optional<std::string> tmpdir;  // nullopt: unset
};

// For the unprivileged user, only the second case names a folder they can use. The sandbox has to
// provide a working temporary folder in all five.
std::vector<TempCase> temp_cases(const Outside& outside) {
  return {
      {"TMPDIR unset", std::nullopt},
      {"TMPDIR under a root-owned 0711 parent", outside.user_temp().string()},
      {"TMPDIR under another user's 0700 folder", (outside / "other/tmp").string()},
      {"TMPDIR relative", "relative/tmp"},
      {"TMPDIR missing", (outside / "absent/tmp").string()},
  };
}

// One Outside serves all runs of a user: 12 of the 13 ways are tried outside, then all 13 under
// each of five TMPDIR settings, 65 attempts in the sandbox. An ASSERT returns from this function
// and ends the remaining runs.
void expect_confined(const User& user) {
  Outside outside(user);
  const std::vector<Way> ways = ways_out(outside);
  // Either sign is enough: the command's own word, or a trace on the host, which is looked for
  // even when the run returned an error.
  auto got_through = [&](const Way& way, const Result<SandboxOutput>& result) {
    return (result && result->stdout_text.find("reached") != std::string::npos) ||
           (way.host_saw && way.host_saw(outside));
  };
  for (const Way& way : ways) {
    if (!way.try_outside) continue;
    SCOPED_TRACE(user.name + ", outside: " + way.name);
    auto unconfined = outside.run("unconfined", way.probe);
    ASSERT_TRUE(unconfined) << unconfined.error();
    EXPECT_TRUE(got_through(way, unconfined)) << "the way is not open outside the sandbox either: "
                                              << unconfined->stderr_text;
    clear_traces(outside);
  }

  for (const TempCase& temp : temp_cases(outside)) {
    for (const Way& way : ways) {
      SCOPED_TRACE(user.name + ", " + temp.name + ": " + way.name);
      // The count keeps growing and may already hold the launch sent from outside the sandbox, so
      // it is compared with its value just before this run, not with zero.
      const int launches_before = outside.launches();
      auto sandboxed = outside.run("sandboxed", way.probe, temp.tmpdir);
      // A sandbox that failed to start would make each way look closed, so that ends the test
      // instead of passing.
      ASSERT_TRUE(sandboxed) << sandboxed.error();
      EXPECT_FALSE(got_through(way, sandboxed)) << sandboxed->stdout_text;
      EXPECT_EQ(outside.launches(), launches_before);
      clear_traces(outside);
    }

    // While the workspace, a private temporary folder and a /tmp of the
    // sandbox's own stay writable; the host's temporary files are not there.
    SCOPED_TRACE(user.name + ", " + temp.name);
    // The appended empty name leaves a trailing slash, which parent_path removes: a root of
    // /tmp/abc gives /tmp/sandbox-own-abc. Taking the name from the root keeps the file apart from
    // those of other runs.
    const fs::path own_tmp_file = fs::path("/tmp") / ("sandbox-own-" + (outside / "").parent_path().filename().string());
    auto work = outside.run("sandboxed",
                            "echo in > inside && echo tmp > \"$TMPDIR/t\" && cat \"$TMPDIR/t\" && echo own > " +
                                own_tmp_file.string() + " && cat " + own_tmp_file.string() + " " +
                                (outside.user_temp() / "host-file").string(),
                            temp.tmpdir);
    ASSERT_TRUE(work) << work.error();
    // The last cat prints "own" and then fails on host-file, so the script's exit status says
    // nothing and the two outputs are compared instead.
    EXPECT_EQ(work->stdout_text, "tmp\nown\n") << work->stderr_text;
    // "No such file" rather than "Permission denied" shows that the user's own folder is absent
    // from the sandbox's view, not merely closed.
    EXPECT_NE(work->stderr_text.find("host-file: No such file or directory"), std::string::npos) << work->stderr_text;
    EXPECT_FALSE(fs::exists(own_tmp_file));
    EXPECT_TRUE(fs::exists(outside / "workspace/inside"));
    // Left in place, it would satisfy the check above for the next TMPDIR case even if that run
    // wrote nothing.
    fs::remove(outside / "workspace/inside");
    if (temp.tmpdir) {
      EXPECT_FALSE(fs::exists(fs::path(*temp.tmpdir) / "t"));
    }
  }
}

TEST(SandboxConfinement, HoldsForRoot) { expect_confined(kRoot); }

TEST(SandboxConfinement, HoldsForAnUnprivilegedUser) {
  // Tries a minimal bwrap run as nobody first. A non-zero exit skips the test, and GTEST_SKIP
  // returns before expect_confined is reached.
  std::vector<std::string> probe = kNobody.switch_to;
  probe.insert(probe.end(), {"/usr/bin/bwrap", "--unshare-user", "--ro-bind", "/", "/", "/bin/true"});
  if (test::run_child(probe, "/").exit_code != 0) {
    GTEST_SKIP() << "this machine does not give unprivileged users a user namespace, which bubblewrap needs";
  }
  expect_confined(kNobody);
}

}  // namespace
}  // namespace orvane::sandbox
