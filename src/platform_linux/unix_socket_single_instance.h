#pragma once
// Single instance over a Unix socket in the user's runtime directory. The
// running instance holds an exclusive lock on "<socket>.lock" for its whole
// life and accepts launches on the socket; both ends check the peer's
// credentials, so only processes of the same user are heard.
#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/single_instance.h"

namespace orvane::platform::linux_desktop {

class UnixSocketSingleInstance final : public SingleInstance {
 public:
  explicit UnixSocketSingleInstance(std::filesystem::path socket_path);
  // $XDG_RUNTIME_DIR/<application identifier>/instance.sock; without a runtime
  // directory a private folder under /tmp named after the user id.
  static Result<std::filesystem::path> default_socket_path();
  ~UnixSocketSingleInstance() override;

  Result<InstanceRole> acquire(const InstanceLaunch& launch, SecondInstanceHandler on_second_instance) override;

 private:
  Result<void> forward(const InstanceLaunch& launch);
  void serve(SecondInstanceHandler handler);

  std::filesystem::path socket_path_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int stop_fd_ = -1;
  std::thread listener_;
};

// The wire form of a launch: 4-byte big-endian length, then JSON {"args": [...], "cwd": "..."}.
std::string encode_launch(const InstanceLaunch& launch);
Result<InstanceLaunch> decode_launch(std::string_view json_text);

}  // namespace orvane::platform::linux_desktop
