#pragma once
// Writing a whole buffer to an open descriptor, going on after short writes
// and interruptions.
#include <string_view>

namespace orvane::core {

// Writes all of `bytes` at the descriptor's position: 0, or the errno of the failure.
int write_fd_bytes(int fd, std::string_view bytes);

}  // namespace orvane::core
