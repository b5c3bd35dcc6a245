#include "core/proxy_address.h"

#include <gtest/gtest.h>

namespace orvane::core {
namespace {

TEST(ProxyAddress, AcceptedAddresses) {
  struct Case {
    std::string text;
    std::string scheme, host, username;
    std::optional<std::string> password;
    std::uint16_t port;
  };
  const Case cases[] = {
      {" HTTP://127.0.0.1 ", "http", "127.0.0.1", "", std::nullopt, 80},
      {"https://127.0.0.1", "https", "127.0.0.1", "", std::nullopt, 443},
      {"http://127.0.0.1:7890", "http", "127.0.0.1", "", std::nullopt, 7890},
      {"socks5h://127.0.0.1:1080", "socks5h", "127.0.0.1", "", std::nullopt, 1080},
      {"socks5://us%40r:p%3Ass@proxy.lan:1080/", "socks5", "proxy.lan", "us%40r", "p%3Ass", 1080},
      {"http://:secret@127.0.0.1:8080", "http", "127.0.0.1", "", "secret", 8080},
      {"socks5://[::1]:1080", "socks5", "[::1]", "", std::nullopt, 1080},
      {"http://user@Proxy.Example:3128", "http", "proxy.example", "user", std::nullopt, 3128},
  };
  for (const auto& c : cases) {
    auto address = parse_proxy_address(c.text);
    ASSERT_TRUE(address) << c.text << ": " << address.error();
    EXPECT_EQ(address->scheme, c.scheme) << c.text;
    EXPECT_EQ(address->host, c.host) << c.text;
    EXPECT_EQ(address->username, c.username) << c.text;
    EXPECT_EQ(address->password, c.password) << c.text;
    EXPECT_EQ(address->port, c.port) << c.text;
  }
}

TEST(ProxyAddress, RefusedAddresses) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"127.0.0.1:7897", "代理地址格式无效"},
      {"", "代理地址格式无效"},
      {"http://", "代理地址格式无效"},
      {"http://host:99999", "代理地址格式无效"},
      {"http://ho st:80", "代理地址格式无效"},
      {"localhost:7897", "代理地址缺少主机"},
      {"foo:bar", "代理地址缺少主机"},
      {"socks5://127.0.0.1", "代理地址缺少端口"},
      {"socks5h://127.0.0.1:", "代理地址缺少端口"},
      {"ftp://host:21", "不支持的代理协议: ftp"},
      {"SOCKS4://host:1080", "不支持的代理协议: socks4"},
  };
  for (const auto& c : cases) {
    auto address = parse_proxy_address(c.text);
    ASSERT_FALSE(address) << c.text;
    EXPECT_EQ(address.error(), c.message) << c.text;
  }
}

}  // namespace
}  // namespace orvane::core
