#include "net/proxy_environment.h"

namespace orvane::net {

ProxyEnvironment proxy_env_vars(const std::string& proxy, const std::string& no_proxy) {
  ProxyEnvironment environment;
  for (const std::string_view name : kProxyVariableNames) {
    environment.names.emplace_back(name);
    environment.values[std::string(name)] = (name == "NO_PROXY" || name == "no_proxy") ? no_proxy : proxy;
  }
  return environment;
}

}  // namespace orvane::net
