#pragma once
// How many TCP connections of this machine to 127.0.0.1:`port` are still
// established from the client's side: a client that gave up a request has
// closed its socket even while the server's end still waits.
#include <cstddef>
#include <cstdint>

namespace orvane::test {

std::size_t established_connections_to(std::uint16_t port);

}  // namespace orvane::test
