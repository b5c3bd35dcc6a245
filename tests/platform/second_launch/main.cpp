// A later launch of the application in miniature: tries to become the single
// instance on the socket given first and exits 0 when it forwarded its other
// arguments to the running instance, 1 when it became the primary itself,
// 2 on an error.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform_linux/unix_socket_single_instance.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  orvane::platform::InstanceLaunch launch;
  launch.args.push_back(argv[0]);
  for (int i = 2; i < argc; ++i) launch.args.push_back(argv[i]);
  launch.working_directory = std::filesystem::current_path().string();
  orvane::platform::linux_desktop::UnixSocketSingleInstance instance(argv[1]);
  auto role = instance.acquire(launch, nullptr);
  if (!role) {
    std::fprintf(stderr, "%s\n", role.error().c_str());
    return 2;
  }
  return *role == orvane::platform::InstanceRole::forwarded ? 0 : 1;
}
