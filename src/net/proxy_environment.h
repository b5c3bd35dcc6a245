#pragma once
// The proxy variables a child process receives, so that the programs it
// runs (curl, Node, the Codex program) take the same proxy as we do.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::net {

// The eight variable names, upper case first.
inline constexpr std::string_view kProxyVariableNames[] = {"HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY",
                                                           "http_proxy", "https_proxy", "all_proxy", "no_proxy"};

struct ProxyEnvironment {
  std::vector<std::string> names;             // every variable to replace, in the order above
  std::map<std::string, std::string> values;  // the value of each
};

// `proxy` for the six proxy variables, `no_proxy` for NO_PROXY and no_proxy.
ProxyEnvironment proxy_env_vars(const std::string& proxy, const std::string& no_proxy);

}  // namespace orvane::net
