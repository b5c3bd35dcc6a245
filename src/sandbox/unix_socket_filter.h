#pragma once
// The system-call filter every sandboxed command runs under. Network
// namespaces do not cover Unix sockets that exist as files (the session bus,
// services in the runtime folder, our own instance socket), so the filter
// refuses to create them; io_uring is refused too, since it can open sockets
// without the socket call.
#include "core/result.h"

namespace orvane::sandbox {

// The compiled filter (classic BPF, as bubblewrap's --seccomp reads it) in an
// anonymous file positioned at its start, open without close-on-exec so that
// bubblewrap inherits it. The caller closes it.
Result<int> unix_socket_filter_fd();

}  // namespace orvane::sandbox
