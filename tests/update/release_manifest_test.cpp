/*
 * Tests the parsers behind an update check: version numbers with their order, dates that keep
 * their offset, and the manifest reader that yields a release or an error text. Tables pair an
 * input with the expected value or message, and lists of malformed texts must be refused.
 */
#include <gmock/gmock.h>

#include "update/manifest.h"
#include "update/semver.h"
#include "update/update_date.h"

namespace orvane::update {
namespace {

SemVer version(std::string_view text) { return parse_semver(text).value(); }

TEST(SemVer, PrecedenceAndCanonicalText) {
  const char* ascending[] = {"0.7.8-alpha",   "0.7.8-alpha.1", "0.7.8-alpha.beta", "0.7.8-beta",  "0.7.8-beta.2",
                             "0.7.8-beta.11", "0.7.8-rc.1",    "0.7.8",            "0.7.9-beta.1", "0.7.9",
                             "0.7.10",        "0.8.0",         "1.0.0"};
  // Comparing neighbours is enough to fix the whole order. Numeric parts compare as numbers, so
  // beta.2 comes before beta.11 and 0.7.9 before 0.7.10, where text order would swap them; a
  // pre-release such as 0.7.8-rc.1 comes before 0.7.8 itself.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(version(ascending[i]), version(ascending[i + 1])) << ascending[i] << " < " << ascending[i + 1];
  }
  // The part after + has no say in equality, yet to_string keeps it, as the +b.7 below shows.
  EXPECT_EQ(version("0.7.9+build.5"), version("0.7.9"));
  EXPECT_EQ(to_string(version("v0.7.9")), "0.7.9");
  EXPECT_EQ(to_string(version("vv1.2.3-beta.1+b.7")), "1.2.3-beta.1+b.7");
  for (const char* bad : {"", "0.7", "0.7.8.1", "01.7.8", "0.7.8-", "0.7.8-01", "0.7.8+", "x.7.8", "0.7.8-be ta"}) {
    EXPECT_FALSE(parse_semver(bad)) << bad;
  }
}

TEST(UpdateDate, KeptWithItsOffsetAndWrittenBack) {
  const std::pair<const char*, const char*> round_trips[] = {
      {"2024-05-01T08:00:00+08:00", "2024-05-01T08:00:00+08:00"},
      {"2024-05-01T00:00:00.500Z", "2024-05-01T00:00:00.5Z"},
      {"2024-05-01t00:00:00.123456789z", "2024-05-01T00:00:00.123456789Z"},
      {"2024-05-01T00:00:00-00:30", "2024-05-01T00:00:00-00:30"},
      {"2024-02-29T23:59:59+00:00", "2024-02-29T23:59:59Z"},
  };
  // The written form drops trailing zeros of the fraction (.500 becomes .5) and turns the offset
  // +00:00 into Z, while +08:00 stays and is not converted to UTC.
  for (const auto& [text, written] : round_trips) {
    EXPECT_EQ(format_update_date(parse_update_date(text).value()), std::optional<std::string>(written)) << text;
  }
  for (const char* bad : {"2024-05-01", "2024-05-01 00:00:00Z", "2024-13-01T00:00:00Z", "2023-02-29T00:00:00Z",
                          "2024-05-01T24:00:00Z", "2024-05-01T00:00:00", "2024-05-01T00:00:00.Z",
                          "2024-05-01T00:00:00+0800", "2024-05-01T00:00:00Zx"}) {
    EXPECT_FALSE(parse_update_date(bad)) << bad;
  }
  EXPECT_EQ(format_update_date(std::nullopt), std::nullopt);
}

TEST(ReleaseManifest, TheEntryOfThisTargetOrTheReason) {
  // In order of preference: the tarball key wins even when the plain key stands first in the
  // manifest, the plain one serves when it is alone, and the error for finding neither names the
  // first key.
  const std::vector<std::string> keys{"linux-x86_64-tarball", "linux-x86_64"};
  struct Case {
    const char* manifest;
    Result<std::string> url;  // of the release read
  };
  const Case cases[] = {
      {R"({"version":"0.7.9","platforms":{"linux-x86_64":{"url":"https://u/plain","signature":"s"},
          "linux-x86_64-tarball":{"url":"https://u/tar","signature":"s"}}})",
       "https://u/tar"},
      {R"({"name":"v0.7.9","platforms":{"linux-x86_64":{"url":"https://u/plain","signature":"s"}}})", "https://u/plain"},
      {R"({"version":"0.7.9","url":"https://u/single","signature":"s","extra":1})", "https://u/single"},
      {R"({"version":"0.7.9","platforms":{"windows-x86_64":{"url":"https://u/w","signature":"s"}}})",
       fail(std::string("the platform `linux-x86_64-tarball` was not found on the response `platforms` object"))},
      {R"({"version":"0.7.9","url":"https://u/single"})",
       fail(std::string("the `signature` field was not set on the updater response"))},
      {R"({"version":"0.7.9","signature":"s"})", fail(std::string("the `url` field was not set on the updater response"))},
      {R"({"version":"0.7.9","pub_date":"yesterday","url":"u","signature":"s"})",
       fail(std::string("invalid value for `pub_date`: not an RFC 3339 date-time"))},
      {R"({"url":"u","signature":"s"})", fail(std::string("missing field `version`"))},
      {R"({"version":"0.7.9","name":"0.7.9","url":"u","signature":"s"})", fail(std::string("duplicate field `version`"))},
      {R"({"version":"seven","url":"u","signature":"s"})", fail(std::string("invalid value for `version`: expected major.minor.patch"))},
  };
  for (const auto& row : cases) {
    const auto release = read_release(row.manifest, keys);
    // Both outcomes become text, so a URL where an error was due, or the reverse, shows up as a
    // mismatch.
    EXPECT_EQ(release ? release->url : "failed: " + release.error(), row.url ? *row.url : "failed: " + row.url.error())
        << row.manifest;
  }
  // The form without platforms, with the optional fields set; the v of the version is gone once
  // read.
  const auto release = read_release(
      R"({"version":"v0.7.9","notes":"修复","pub_date":"2024-05-01T08:00:00+08:00","url":"https://u","signature":"sig"})", keys);
  ASSERT_TRUE(release);
  EXPECT_EQ(to_string(release->version), "0.7.9");
  EXPECT_EQ(release->notes, "修复");
  EXPECT_EQ(format_update_date(release->pub_date), "2024-05-01T08:00:00+08:00");
  EXPECT_EQ(release->signature, "sig");
}

}  // namespace
}  // namespace orvane::update
