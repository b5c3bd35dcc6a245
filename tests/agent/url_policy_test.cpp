// The web address policy of the agent's web tools, read the way libcurl
// reads the URL it sends: schemes, the local-only http rule, credentials,
// every form of a refused address literal, internal names.
#include "agent/web/url_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::agent {
namespace {

constexpr const char* kAccepted = "";
constexpr const char* kHttpsOnly = "Only HTTPS URLs are allowed (HTTP is only permitted for localhost)";
constexpr const char* kCredentials = "URLs with embedded credentials (user:pass@host) are not allowed";

std::string blocked_address(const std::string& address) {
  return "Access to private/reserved IP address '" + address + "' is blocked";
}
std::string blocked_name(const std::string& name) { return "Access to internal hostname '" + name + "' is blocked"; }

struct UrlCase {
  std::string url;
  std::string refusal;  // empty: accepted unchanged
};

TEST(UrlPolicy, Table) {
  const UrlCase cases[] = {
      {"HTTPS://Example.com/a", kAccepted},
      {"ftp://example.com/file", "URL scheme 'ftp' not allowed. Only https:// is supported."},
      {"FTP://example.com/file", "URL scheme 'FTP' not allowed. Only https:// is supported."},
      {"example.com/a", "Invalid URL (missing scheme): example.com/a"},
      {"http://localhost:8080/x", kAccepted},
      {"http://LOCALHOST/", kAccepted},
      {"http://127.0.0.1/", kAccepted},
      {"http://[::1]/", kAccepted},
      {"http://[::1]:3000/api", kAccepted},
      {"http://example.com/", kHttpsOnly},
      {"http://10.0.0.1/", kHttpsOnly},
      {"https://127.0.0.1/", kAccepted},
      {"https://10.1.2.3/", blocked_address("10.1.2.3")},
      {"https://172.20.0.1/", blocked_address("172.20.0.1")},
      {"https://192.168.1.1/", blocked_address("192.168.1.1")},
      {"https://169.254.169.254/latest/meta-data", blocked_address("169.254.169.254")},
      {"https://0.0.0.0/", blocked_address("0.0.0.0")},
      {"https://172.32.0.1/", kAccepted},
      {"https://172.15.255.255/", kAccepted},
      {"https://10.1.2.3?x=1", blocked_address("10.1.2.3")},
      {"https://10.1.2.3#top", blocked_address("10.1.2.3")},
      {"https://10.1.2.3:8443/", blocked_address("10.1.2.3")},
      // Other spellings of an address count as that address.
      {"https://167838211/", blocked_address("10.1.2.3")},
      {"https://0x0a000001/", blocked_address("10.0.0.1")},
      {"https://012.0.0.1/", blocked_address("10.0.0.1")},
      {"https://2130706433/", kAccepted},
      {"https://[::]/", blocked_address("::")},
      {"https://[::1]/", kAccepted},
      // Beyond the private ranges: mapped and compatible IPv6, unique local,
      // link-local, multicast, shared, "this network" and reserved space.
      {"https://[::ffff:169.254.169.254]/", blocked_address("::ffff:169.254.169.254")},
      {"https://[::ffff:a00:1]/", blocked_address("::ffff:10.0.0.1")},
      {"https://[::10.0.0.1]/", blocked_address("::10.0.0.1")},
      {"https://[fd00::1]/", blocked_address("fd00::1")},
      {"https://[fe80::1]/", blocked_address("fe80::1")},
      {"https://[ff02::1]/", blocked_address("ff02::1")},
      {"https://[2606:4700::1111]/", kAccepted},
      {"https://100.64.0.1/", blocked_address("100.64.0.1")},
      {"https://100.128.0.1/", kAccepted},
      {"https://0.1.2.3/", blocked_address("0.1.2.3")},
      {"https://224.0.0.1/", blocked_address("224.0.0.1")},
      {"https://240.0.0.1/", blocked_address("240.0.0.1")},
      {"https://255.255.255.255/", blocked_address("255.255.255.255")},
      {"https://metadata.google.internal/computeMetadata/v1/", blocked_name("metadata.google.internal")},
      {"https://Metadata.Google.Internal./", blocked_name("metadata.google.internal.")},
      {"https://db.corp.internal/", blocked_name("db.corp.internal")},
      {"https://internal/", kAccepted},
      {"https://user:pass@example.com/", kCredentials},
      {"https://user@example.com/", kCredentials},
      {"https://example.com/a@b", kAccepted},
      {"https://", "URL has no host"},
  };
  for (const auto& c : cases) {
    const auto checked = validate_http_tool_url(c.url);
    if (c.refusal.empty()) {
      EXPECT_EQ(checked.value_or("<refused: " + (checked ? "" : checked.error()) + ">"), c.url);
    } else {
      EXPECT_EQ(checked ? "<accepted>" : checked.error(), c.refusal) << c.url;
    }
  }
}

TEST(UrlPolicy, AddressRule) {
  for (const char* allowed : {"127.0.0.1", "127.9.9.9", "8.8.8.8", "::1", "2001:4860:4860::8888"})
    EXPECT_TRUE(is_allowed_ip_address(allowed)) << allowed;
  for (const char* refused : {"10.0.0.1", "172.31.255.255", "192.168.0.1", "169.254.0.1", "0.0.0.0", "::",
                              "::ffff:192.168.0.1", "fc00::1", "febf::1", "ff00::1", "not an address", "[::1]"})
    EXPECT_FALSE(is_allowed_ip_address(refused)) << refused;
}

TEST(UrlPolicy, HostAndPortForPinning) {
  const auto named = read_url_host("HTTPS://Example.COM/a?b");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->scheme, "https");
  EXPECT_EQ(named->host, "example.com");
  EXPECT_EQ(named->port, 443u);
  EXPECT_EQ(read_url_host("http://[::1]:8080/")->host, "[::1]");
  EXPECT_EQ(read_url_host("http://[::1]:8080/")->port, 8080u);
  EXPECT_EQ(read_url_host("https://bücher.example/")->host, "xn--bcher-kva.example");
  EXPECT_FALSE(read_url_host("not a url"));
}

}  // namespace
}  // namespace orvane::agent
