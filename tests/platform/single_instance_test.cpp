/*
 * Exercises the single-instance handshake over a Unix socket. Most tests make one
 * UnixSocketSingleInstance the primary inside the test process, then start a real second process,
 * whose exit code tells whether it forwarded its launch or took over. Forwarded launches reach a
 * mutex-guarded collector, which the test thread waits on. The remaining tests cover the default
 * socket folder and the wire format of a launch.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform_linux/unix_socket_single_instance.h"
#include "support/temp_dir.h"

namespace orvane::platform::linux_desktop {
namespace {

// Collects the launches the primary instance receives.
class Received {
 public:
  // The returned closure keeps a bare pointer to this object, so a Received must outlive the
  // instance it is handed to. The tests declare it before the primary, which is therefore
  // destroyed first.
  SecondInstanceHandler handler() {
    return [this](InstanceLaunch launch) {
      std::lock_guard lock(mutex_);
      launches_.push_back(std::move(launch));
      changed_.notify_all();
    };
  }
  // Returns a copy taken under the lock, once at least `count` launches are in or ten seconds have
  // passed. A timeout is not reported, so callers check the size themselves. Launches that came
  // before the call count too, because the predicate is tested before waiting.
  std::vector<InstanceLaunch> wait_for(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return launches_.size() >= count; });
    return launches_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<InstanceLaunch> launches_;
};

// Returns the exit code of the helper program: 0 forwarded, 1 became primary, 2 error. Codes 3 and
// 4 mean that the child could not change folder or start the program, and -1 that a signal ended
// it, so no such failure passes for a role.
int run_second_launch(const std::filesystem::path& socket, const std::filesystem::path& cwd,
                      const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(3);
    // The helper takes the socket from the first argument and drops it from the launch. With args
    // {"--mine"} the primary therefore sees {ORVANE_SECOND_LAUNCH, "--mine"}.
    std::vector<const char*> argv = {ORVANE_SECOND_LAUNCH, socket.c_str()};
    for (const auto& arg : args) argv.push_back(arg.c_str());
    // execv finds the end of the list by this null pointer, and it returns only on failure.
    argv.push_back(nullptr);
    execv(ORVANE_SECOND_LAUNCH, const_cast<char**>(argv.data()));
    _exit(4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstance, SecondProcessForwardsItsArgumentsAndExits) {
  test::TempDir dir;
  const auto socket = dir / "instance.sock";
  Received received;
  UnixSocketSingleInstance primary(socket);
  ASSERT_EQ(primary.acquire({{"orvane"}, "/"}, received.handler()), InstanceRole::primary);

  // A folder of its own for the first launch shows that the sender's working directory is what
  // travels, not the one of the primary.
  std::filesystem::create_directory(dir / "elsewhere");
  EXPECT_EQ(run_second_launch(socket, dir / "elsewhere", {"orvane://auth/callback?code=1", "--autostart"}), 0);
  EXPECT_EQ(run_second_launch(socket, dir.path(), {}), 0);

  const auto launches = received.wait_for(2);
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0],
            (InstanceLaunch{{ORVANE_SECOND_LAUNCH, "orvane://auth/callback?code=1", "--autostart"},
                            (dir / "elsewhere").string()}));
  EXPECT_EQ(launches[1], (InstanceLaunch{{ORVANE_SECOND_LAUNCH}, dir.path().string()}));
}

TEST(SingleInstance, ALaunchTooLargeForTheRunningInstanceFailsWithItsSize) {
  test::TempDir dir;
  const auto socket = dir / "instance.sock";
  UnixSocketSingleInstance primary(socket);
  ASSERT_EQ(primary.acquire({{"orvane"}, "/"}, nullptr), InstanceRole::primary);
  UnixSocketSingleInstance second(socket);
  // The second argument alone is 1 << 20 = 1048576 characters. Both instances live in this
  // process, so the error text can be read directly instead of through an exit code.
  const auto role = second.acquire({{"orvane", std::string(1 << 20, 'x')}, "/"}, nullptr);
  ASSERT_FALSE(role);
  EXPECT_THAT(role.error(), testing::StartsWith("the launch is too large to hand to the running instance ("));
}

TEST(SingleInstance, NextStartBecomesPrimaryAfterTheRunningInstanceEnds) {
  test::TempDir dir;
  const auto socket = dir / "instance.sock";
  {
    // The inner scope ends this instance before the stale socket is set up on the same path.
    UnixSocketSingleInstance first(socket);
    ASSERT_EQ(first.acquire({{"orvane"}, "/"}, nullptr), InstanceRole::primary);
  }
  // A socket file left by an instance that crashed does not count as a running instance.
  const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket.c_str());
  // bind fails when the path already exists, so this also shows that the first instance left no
  // socket file behind. Closing the descriptor afterwards does not remove the new file, and
  // nothing listens on it.
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(stale);

  EXPECT_EQ(run_second_launch(socket, dir.path(), {}), 1);
}

TEST(SingleInstance, LaunchFromAnotherUserIsRefused) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  test::TempDir dir;
  // Let the other user reach the socket, so that the peer check itself is what refuses it.
  chmod(dir.path().c_str(), 0711);
  const auto socket = dir / "instance.sock";
  Received received;
  UnixSocketSingleInstance primary(socket);
  ASSERT_EQ(primary.acquire({{"orvane"}, "/"}, received.handler()), InstanceRole::primary);
  // Connecting to a Unix socket needs write permission on its file, which the other user gets
  // here.
  chmod(socket.c_str(), 0666);

  // Encoded before the fork, because building the string allocates memory.
  const std::string message = encode_launch({{"orvane", "--from-nobody"}, "/"});
  const pid_t pid = fork();
  // The group is dropped before the user, since a process that has given up root may no longer
  // change its group.
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket.c_str(), socket.string().size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(11);
    // MSG_NOSIGNAL turns a write to a closed connection into an error. A SIGPIPE would kill the
    // child and fail the WIFEXITED check below.
    if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) < 0) _exit(0);  // closed on us: refused
    // An acknowledgement byte means the launch was accepted; end of file or an error means it was
    // refused.
    char ack = 0;
    _exit(read(fd, &ack, 1) == 1 ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: setuid failed, 11: could not connect, 1: launch accepted";

  // A launch of the same user after it is still heard, and is the only one.
  EXPECT_EQ(run_second_launch(socket, dir.path(), {"--mine"}), 0);
  const auto launches = received.wait_for(1);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_THAT(launches[0].args, testing::ElementsAre(ORVANE_SECOND_LAUNCH, "--mine"));
}

TEST(SingleInstance, SocketLivesInAPrivateFolderOfTheRuntimeDirectory) {
  test::TempDir runtime;
  const char* previous = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv may invalidate the string getenv returned. From here on `previous` only
  // tells whether the variable was set.
  const std::string saved = previous != nullptr ? previous : "";
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);

  const auto path = UnixSocketSingleInstance::default_socket_path();
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, runtime / "com.orvane.voice-typing" / "instance.sock");
  struct stat info{};
  ASSERT_EQ(stat(path->parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A folder others may write to could hold a socket planted by them.
  chmod(path->parent_path().c_str(), 0777);
  // The folder exists by now, so the call has to check its mode and report an error instead of
  // using it as it is.
  EXPECT_FALSE(UnixSocketSingleInstance::default_socket_path());

  if (previous != nullptr) {
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

TEST(SingleInstance, MalformedLaunchMessagesAreRejected) {
  // One defect each: no JSON at all, an array in place of the object, args that is no list, an
  // argument that is no string, and a missing cwd.
  for (const char* text : {"", "[]", R"({"args":"x","cwd":"/"})", R"({"args":[1],"cwd":"/"})", R"({"args":[]})"}) {
    EXPECT_FALSE(decode_launch(text)) << text;
  }
  const InstanceLaunch launch{{"orvane", "ünïcode arg", ""}, "/home/u"};
  const std::string wire = encode_launch(launch);
  // encode_launch puts four bytes in front of the text that decode_launch reads. The round trip
  // keeps non-ASCII and empty arguments.
  EXPECT_EQ(decode_launch(std::string_view(wire).substr(4)), launch);
}

}  // namespace
}  // namespace orvane::platform::linux_desktop
