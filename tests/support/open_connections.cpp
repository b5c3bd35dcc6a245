#include "support/open_connections.h"

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace orvane::test {

namespace open_connections {
namespace {

constexpr std::string_view kEstablished = "01";
constexpr std::string_view kLoopback = "0100007F";  // 127.0.0.1 as the table writes it

// Lines of /proc/net/tcp: "sl local_address rem_address st ...", the
// addresses as HEX_IP:HEX_PORT.
std::size_t count_loopback(std::uint16_t port) {
  std::ifstream file("/proc/net/tcp");
  std::string line;
  std::getline(file, line);  // the heading
  std::size_t count = 0;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    if (!(fields >> slot >> local >> remote >> state)) continue;
    const auto colon = remote.rfind(':');
    if (colon == std::string::npos) continue;
    if (remote.substr(0, colon) != kLoopback || state != kEstablished) continue;
    if (std::stoul(remote.substr(colon + 1), nullptr, 16) == port) ++count;
  }
  return count;
}

}  // namespace
}  // namespace open_connections

std::size_t established_connections_to(std::uint16_t port) {
  return open_connections::count_loopback(port);
}

}  // namespace orvane::test
