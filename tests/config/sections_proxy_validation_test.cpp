#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/sections/network_proxy_validation.h"

namespace orvane::config {
namespace {

struct BuildCall {
  ProxyMode mode;
  bool direct_routing;
};

// Records every client build and fails the one whose direct flag is `fail_direct`.
struct ScriptedClientBuilds {
  std::optional<bool> fail_direct;
  std::vector<BuildCall> calls;

  ProxyClientBuildCheck check() {
    return [this](const ProxyMode& mode, bool direct_routing) -> Result<void> {
      calls.push_back({mode, direct_routing});
      if (fail_direct == direct_routing) return fail("builder error");
      return {};
    };
  }
};

NetworkSettings network(std::optional<std::string> mode, std::optional<std::string> url = std::nullopt) {
  return {.proxy_mode = std::move(mode), .proxy_url = std::move(url)};
}

struct ProxyCase {
  const char* name;
  std::optional<NetworkSettings> network;
  std::optional<ProxyMode> mode;  // the mode handed to the client builds on success
  std::string error;              // the text on failure
};

ProxyMode manual(std::string url) { return {.kind = ProxyMode::Kind::manual, .manual_url = std::move(url)}; }
const ProxyMode kAuto{};
const ProxyMode kSystem{.kind = ProxyMode::Kind::system, .manual_url = {}};
const ProxyMode kNone{.kind = ProxyMode::Kind::none, .manual_url = {}};

TEST(NetworkProxyValidation, SettingsTurnIntoModeOrMessage) {
  const ProxyCase cases[] = {
      {"section absent", std::nullopt, kAuto, ""},
      {"empty section", network(std::nullopt), kAuto, ""},
      {"blank mode", network("   "), kAuto, ""},
      {"auto", network("auto"), kAuto, ""},
      {"system ignores a malformed url", network("system", "::not a url::"), kSystem, ""},
      {"none with blanks around", network(" none\t"), kNone, ""},
      {"mode is case-sensitive", network("Manual", "http://127.0.0.1:7890"), std::nullopt,
       "不支持的代理模式: Manual"},
      {"unknown mode is named trimmed", network("  proxy "), std::nullopt, "不支持的代理模式: proxy"},
      {"manual without url", network("manual"), std::nullopt, "自定义代理地址不能为空"},
      {"manual with blank url", network("manual", " \u3000 "), std::nullopt, "自定义代理地址不能为空"},
      {"manual http without port", network("manual", "http://127.0.0.1"), manual("http://127.0.0.1"), ""},
      {"manual url is trimmed", network(" manual ", " https://proxy.example:8443 "),
       manual("https://proxy.example:8443"), ""},
      {"manual socks5h with port", network("manual", "socks5h://127.0.0.1:1080"),
       manual("socks5h://127.0.0.1:1080"), ""},
      {"socks5 needs a port", network("manual", "socks5://127.0.0.1"), std::nullopt, "代理地址缺少端口"},
      {"scheme letter case is folded", network("manual", "HTTP://127.0.0.1:8080"), manual("HTTP://127.0.0.1:8080"),
       ""},
      {"socks5 with an empty port", network("manual", "Socks5://127.0.0.1:"), std::nullopt, "代理地址缺少端口"},
      {"unsupported scheme", network("manual", "ftp://127.0.0.1:21"), std::nullopt, "不支持的代理协议: ftp"},
      {"unsupported scheme is named in lower case", network("manual", "FTP://127.0.0.1:21"), std::nullopt,
       "不支持的代理协议: ftp"},
      {"an empty host is no web address", network("manual", "http://:8080"), std::nullopt, "代理地址格式无效"},
      {"no host", network("manual", "socks5://:1080"), std::nullopt, "代理地址缺少主机"},
      {"not an address", network("manual", "http://exa mple.com"), std::nullopt, "代理地址格式无效"},
      {"address without a scheme", network("manual", "127.0.0.1:7897"), std::nullopt, "代理地址格式无效"},
      {"host name read as a scheme has no host", network("manual", "localhost:7897"), std::nullopt,
       "代理地址缺少主机"},
      {"the host is checked before the scheme", network("manual", "socks4:proxy"), std::nullopt,
       "代理地址缺少主机"},
      {"a special scheme takes the authority without slashes", network("manual", "ftp:x"), std::nullopt,
       "不支持的代理协议: ftp"},
  };
  for (const ProxyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClientBuilds builds;
    Result<void> result = validate_network_proxy_config(c.network, builds.check());
    if (c.mode) {
      ASSERT_TRUE(result.has_value()) << result.error();
      ASSERT_EQ(builds.calls.size(), 2u);
      EXPECT_EQ(builds.calls[0].mode, *c.mode);
      EXPECT_FALSE(builds.calls[0].direct_routing);
      EXPECT_EQ(builds.calls[1].mode, *c.mode);
      EXPECT_TRUE(builds.calls[1].direct_routing);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.error);
      EXPECT_TRUE(builds.calls.empty());
    }
  }
}

TEST(NetworkProxyValidation, ClientBuildFailuresNameTheClient) {
  ScriptedClientBuilds proxy_following{.fail_direct = false, .calls = {}};
  Result<void> result = validate_network_proxy_config(network("system"), proxy_following.check());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "代理配置无效（system-proxy client）: builder error");
  EXPECT_EQ(proxy_following.calls.size(), 1u);  // the direct client is not tried after a failure

  ScriptedClientBuilds direct{.fail_direct = true, .calls = {}};
  result = validate_network_proxy_config(network("none"), direct.check());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "代理配置无效（no-proxy client）: builder error");
}

}  // namespace
}  // namespace orvane::config
