/*
 * Makes one process the primary instance for a socket path and hands it the launches of later
 * ones. acquire() decides by a non-blocking flock: the winner binds the socket and starts a thread
 * in serve(), while a loser repeats forward() until the primary answers or its time is up. Both
 * ends speak the form of encode_launch(), a length and a JSON body, answered by one byte. The lock
 * and not the socket file decides the role, so a socket file left on disk does not block a new
 * start. The destructor stops the thread through an eventfd before it closes the descriptors.
 */
#include "platform_linux/unix_socket_single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>

#include "json/read_write.h"
#include "platform/app_identity.h"

namespace orvane::platform::linux_desktop {

namespace {

// Bounds the JSON body without its four header bytes, at 1,048,576 bytes. acquire() tests it
// before sending and serve() before allocating, so both ends must keep the same limit.
constexpr size_t kMaxLaunchBytes = 1 << 20;
constexpr int kIoTimeoutMs = 3000;
constexpr char kAck = 'k';

std::string errno_text() { return std::strerror(errno); }

// Reads or writes exactly `size` bytes, waiting at most kIoTimeoutMs for each step.
bool transfer(int fd, char* data, size_t size, bool reading) {
  size_t done = 0;
  // A stream socket may move fewer bytes than asked for, so each round goes on at data + done.
  // With a size of 0 the result is true and the descriptor is not touched.
  while (done < size) {
    pollfd waiting{fd, static_cast<short>(reading ? POLLIN : POLLOUT), 0};
    if (poll(&waiting, 1, kIoTimeoutMs) <= 0) return false;
    // MSG_NOSIGNAL turns a write to a closed peer into an error; SIGPIPE would by default end the
    // process.
    const ssize_t n = reading ? read(fd, data + done, size - done) : send(fd, data + done, size - done, MSG_NOSIGNAL);
    // Zero from read means that the peer closed before all bytes came, which counts as failure.
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The kernel supplies these credentials, so a peer cannot claim another user id by what it sends.
// A failed query counts as another user.
bool peer_is_same_user(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == getuid();
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The terminating zero must fit too: sun_path holds 108 bytes on Linux, so 107 is the longest
  // length that passes.
  if (text.size() >= sizeof address.sun_path) return fail(fmt::format("socket path too long: {}", text));
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Owns a descriptor until release() hands it on, so that each early return below closes what was
// opened before it. Copying is ruled out because two owners would close the same number twice.
struct Fd {
  int fd = -1;
  explicit Fd(int value) : fd(value) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int release() { return std::exchange(fd, -1); }
};

}  // namespace

std::string encode_launch(const InstanceLaunch& launch) {
  // Arguments and folder names on Linux may be any bytes. The strict handler would make dump()
  // throw on invalid UTF-8; this one puts U+FFFD in its place.
  const std::string body = nlohmann::json{{"args", launch.args}, {"cwd", launch.working_directory}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
  const uint32_t size = static_cast<uint32_t>(body.size());
  // Most significant byte first: a body of 300 bytes gives 0, 0, 1, 44, as 300 = 1 * 256 + 44.
  std::string out = {static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                     static_cast<char>(size)};
  return out + body;
}

// Takes the body without its length header. Further keys are ignored, but a single argument that
// is not a string rejects the whole launch.
Result<InstanceLaunch> decode_launch(std::string_view json_text) {
  const Result<nlohmann::json> read = orvane::json::parse(json_text);
  if (!read) return fail("malformed launch message");
  const nlohmann::json& parsed = *read;
  if (!parsed.is_object() || !parsed.contains("args") || !parsed["args"].is_array() || !parsed.contains("cwd") ||
      !parsed["cwd"].is_string()) {
    return fail("malformed launch message");
  }
  InstanceLaunch launch;
  for (const auto& arg : parsed["args"]) {
    if (!arg.is_string()) return fail("malformed launch message");
    launch.args.push_back(arg.get<std::string>());
  }
  launch.working_directory = parsed["cwd"].get<std::string>();
  return launch;
}

UnixSocketSingleInstance::UnixSocketSingleInstance(std::filesystem::path socket_path)
    : socket_path_(std::move(socket_path)) {}

Result<std::filesystem::path> UnixSocketSingleInstance::default_socket_path() {
  std::filesystem::path base;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative value counts as unset: the socket would otherwise depend on the working folder, and
  // two instances would not meet.
  if (runtime != nullptr && std::filesystem::path(runtime).is_absolute()) {
    base = std::filesystem::path(runtime) / kAppIdentifier;
  } else {
    base = std::filesystem::temp_directory_path() / fmt::format("{}-{}", kAppIdentifier, getuid());
  }
  // Later starts find the folder already there, so EEXIST is no failure; the checks below judge
  // whatever has that name.
  if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail(fmt::format("cannot create {}: {}", base.string(), errno_text()));
  }
  // A folder that someone else owns or can write to could hold a planted socket.
  struct stat info{};
  // lstat does not follow a symbolic link, so a link fails S_ISDIR even when it leads to a folder.
  // The mask covers the group and other bits: mode 0700 passes, 0750 does not.
  if (lstat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 0077) != 0) {
    return fail(fmt::format("{} is not a private folder of this user", base.string()));
  }
  return base / "instance.sock";
}

// The thread polls both descriptors, so they stay open until it is joined, which also waits for a
// handler still running. The lock goes last: released before the unlink, it would let a new
// primary bind a socket that is then removed here.
UnixSocketSingleInstance::~UnixSocketSingleInstance() {
  if (listener_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] auto written = write(stop_fd_, &one, sizeof one);
    listener_.join();
  }
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    unlink(socket_path_.c_str());
  }
  if (stop_fd_ >= 0) close(stop_fd_);
  if (lock_fd_ >= 0) close(lock_fd_);
}

Result<InstanceRole> UnixSocketSingleInstance::acquire(const InstanceLaunch& launch,
                                                       SecondInstanceHandler on_second_instance) {
  const std::string lock_path = socket_path_.string() + ".lock";
  // What counts is the flock on this descriptor, which the kernel drops when the process ends,
  // even by a crash. O_CLOEXEC keeps programs started later from inheriting the descriptor and
  // with it the lock.
  Fd lock(open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.fd < 0) return fail(fmt::format("cannot open {}: {}", lock_path, errno_text()));

  if (flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return fail(fmt::format("cannot lock {}: {}", lock_path, errno_text()));
    // Another instance holds the lock; it may still be setting up its socket.
    // A launch it would refuse fails here, not after the wait.
    if (const size_t size = encode_launch(launch).size() - 4; size > kMaxLaunchBytes) {
      return fail(fmt::format("the launch is too large to hand to the running instance ({} bytes, at most {})", size,
                              kMaxLaunchBytes));
    }
    // The holder takes the lock before it binds its socket, so the first tries may find nobody
    // listening. They are repeated with 50 ms pauses, and the last error is the one reported.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    Result<void> forwarded = forward(launch);
    while (!forwarded && std::chrono::steady_clock::now() < deadline) {
      poll(nullptr, 0, 50);
      forwarded = forward(launch);
    }
    if (!forwarded) return fail(forwarded.error());
    return InstanceRole::forwarded;
  }

  // This process now holds the lock, so no other primary is using the socket file and it can be
  // replaced.
  auto address = socket_address(socket_path_);
  if (!address) return fail(address.error());
  Fd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.fd < 0) return fail(fmt::format("cannot create socket: {}", errno_text()));
  unlink(socket_path_.c_str());  // left over from an instance that ended without cleaning up
  if (bind(listener.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      listen(listener.fd, 8) != 0) {
    return fail(fmt::format("cannot listen on {}: {}", socket_path_.string(), errno_text()));
  }
  Fd stop(eventfd(0, EFD_CLOEXEC));
  if (stop.fd < 0) return fail(fmt::format("cannot create eventfd: {}", errno_text()));

  // The members take over only after the last check, so a failed acquire() leaves them at -1 and
  // the destructor has nothing to undo. They must be set before the thread starts, since serve()
  // reads them.
  lock_fd_ = lock.release();
  listen_fd_ = listener.release();
  stop_fd_ = stop.release();
  listener_ = std::thread([this, handler = std::move(on_second_instance)] { serve(handler); });
  return InstanceRole::primary;
}

// One whole try on a fresh connection. Success means that the primary has decoded the launch,
// because serve() sends kAck only after that.
Result<void> UnixSocketSingleInstance::forward(const InstanceLaunch& launch) {
  auto address = socket_address(socket_path_);
  if (!address) return fail(address.error());
  Fd connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (connection.fd < 0) return fail(fmt::format("cannot create socket: {}", errno_text()));
  if (connect(connection.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return fail(fmt::format("cannot reach the running instance: {}", errno_text()));
  }
  if (!peer_is_same_user(connection.fd)) return fail("the running instance belongs to another user");
  std::string message = encode_launch(launch);
  char ack = 0;
  if (!transfer(connection.fd, message.data(), message.size(), false) || !transfer(connection.fd, &ack, 1, true) ||
      ack != kAck) {
    return fail("the running instance did not accept the launch");
  }
  return {};
}

// Handles one connection at a time while others wait in the listen queue. The handler runs on this
// thread, so a slow one holds up the next launch and the destructor.
void UnixSocketSingleInstance::serve(SecondInstanceHandler handler) {
  while (true) {
    pollfd waiting[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (poll(waiting, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waiting[1].revents != 0) return;
    Fd connection(accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC));
    if (connection.fd < 0) continue;
    // Launches are heard only from processes of this user.
    if (!peer_is_same_user(connection.fd)) continue;
    char header[4];
    if (!transfer(connection.fd, header, sizeof header, true)) continue;
    // Going through uint8_t keeps bytes above 127 from being sign-extended where char is signed:
    // 0x80 would become 0xFFFFFF80 and spill into the higher bytes.
    const uint32_t size = (uint32_t(uint8_t(header[0])) << 24) | (uint32_t(uint8_t(header[1])) << 16) |
                          (uint32_t(uint8_t(header[2])) << 8) | uint32_t(uint8_t(header[3]));
    if (size > kMaxLaunchBytes) continue;
    std::string body(size, '\0');
    if (!transfer(connection.fd, body.data(), size, true)) continue;
    auto launch = decode_launch(body);
    if (!launch) continue;
    char ack = kAck;
    // Sent before the handler runs, so the other process need not wait for it. The result is not
    // looked at: the launch is handled even if the sender has gone.
    transfer(connection.fd, &ack, 1, false);
    if (handler) handler(std::move(*launch));
  }
}

}  // namespace orvane::platform::linux_desktop
