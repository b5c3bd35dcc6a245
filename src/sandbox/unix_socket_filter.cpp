#include "sandbox/unix_socket_filter.h"

#include <seccomp.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "core/system_error.h"

namespace orvane::sandbox {

namespace {

struct FilterRelease {
  void operator()(void* filter) const { seccomp_release(filter); }
};

constexpr std::uint32_t kRefused = SCMP_ACT_ERRNO(EPERM);

}  // namespace

Result<int> unix_socket_filter_fd() {
  // Other architectures' system calls (32-bit entry points) end the process.
  std::unique_ptr<void, FilterRelease> filter(seccomp_init(SCMP_ACT_ALLOW));
  if (!filter) return fail("cannot create a seccomp filter");
  // The kernel reads the domain as a 32-bit int: compare only those bits, so
  // that garbage in the upper half cannot slip past.
  int added = seccomp_rule_add(filter.get(), kRefused, SCMP_SYS(socket), 1,
                               SCMP_A0(SCMP_CMP_MASKED_EQ, 0xFFFFFFFFu, AF_UNIX));
  for (int call : {SCMP_SYS(io_uring_setup), SCMP_SYS(io_uring_enter), SCMP_SYS(io_uring_register)}) {
    if (added == 0) added = seccomp_rule_add(filter.get(), kRefused, call, 0);
  }
  if (added != 0) return fail("cannot add a seccomp rule: " + core::system_error_text(-added));
  const int fd = ::memfd_create("orvane-sandbox-filter", 0);
  if (fd < 0) return fail("cannot create the seccomp filter file: " + core::system_error_text(errno));
  if (const int exported = seccomp_export_bpf(filter.get(), fd); exported != 0) {
    ::close(fd);
    return fail("cannot write the seccomp filter: " + core::system_error_text(-exported));
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    const int error = errno;
    ::close(fd);
    return fail("cannot rewind the seccomp filter: " + core::system_error_text(error));
  }
  return fd;
}

}  // namespace orvane::sandbox
