/*
 * Compares an embedded asset table of Brotli streams with independent sources: the page files on
 * disk, hashes computed here, and small streams compressed in place. Keys are paths starting with
 * a slash; get looks up one exact key, while resolve_asset applies the fallbacks for request paths
 * and adds a content type. The cases share the read-only table from test_pages, except the one
 * that needs a table with a damaged stream and no main page.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/embedded_asset_table.h"
#include "platform/test_pages.h"
#include "support/files.h"

namespace orvane::platform {
namespace {

using test::read_file;

std::filesystem::path pages_folder() {
  return test::fixture_path("platform/pages");
}

std::vector<unsigned char> brotli(std::string_view text) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  // In and out parameter: the encoder reads the buffer's capacity from it and stores the
  // compressed length, to which the buffer is then cut.
  size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

TEST(EmbeddedAssetTable, EveryFileOfTheFolderRoundTripsByteForByte) {
  const EmbeddedAssetTable& table = test_pages();
  std::set<std::string> keys;
  for (const auto& item : std::filesystem::recursive_directory_iterator(pages_folder())) {
    if (!item.is_regular_file()) continue;
    // Rebuilds the key from the path relative to the folder, with forward slashes: assets/with
    // space.txt becomes "/assets/with space.txt", unescaped.
    const std::string key = "/" + item.path().lexically_relative(pages_folder()).generic_string();
    keys.insert(key);
    const auto bytes = table.get(key);
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(*bytes, read_file(item.path())) << key;
  }
  std::set<std::string> table_keys;
  for (const AssetEntry& entry : table.entries()) table_keys.insert(std::string(entry.key));
  // The loop above proves that each file is in the table; comparing the key sets also catches
  // table entries with no file behind them.
  EXPECT_EQ(table_keys, keys);
  EXPECT_FALSE(table.get("/missing.html"));
  EXPECT_FALSE(table.get("index.html")) << "keys start with /";
}

TEST(EmbeddedAssetTable, ScriptHashesMatchTheScriptsAndNothingElse) {
  const EmbeddedAssetTable& table = test_pages();
  // A multiset ignores order but keeps duplicates, so two scripts with equal bytes must yield
  // their hash twice.
  std::multiset<std::string> expected;
  for (const AssetEntry& entry : table.entries()) {
    if (!entry.key.ends_with(".js")) continue;
    const std::string bytes = *table.get(entry.key);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    // A 32-byte digest encodes to 44 characters plus the terminating NUL that EVP_EncodeBlock
    // writes, so 64 bytes are enough.
    unsigned char base64[64];
    EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
    // The single quotes belong to the value: this is how a Content-Security-Policy names a script
    // hash.
    expected.insert("'sha256-" + std::string(reinterpret_cast<char*>(base64)) + "'");
  }
  const std::multiset<std::string> actual(table.script_hashes().begin(), table.script_hashes().end());
  EXPECT_EQ(actual, expected);
  // Without a script in the table both sets would be empty and the comparison would prove nothing.
  EXPECT_FALSE(expected.empty());
}

TEST(EmbeddedAssetTable, ResolvesRequestPathsWithTheFallbacks) {
  struct Case {
    const char* path;
    const char* key;
    const char* content_type;
  };
  // Covers the main page for root and unknown routes, an added .html, a dropped trailing slash,
  // and percent-decoding, in which %2F also becomes a path separator.
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/settings", "/index.html", "text/html"},  // an unknown route inside the application
      {"/overlay", "/overlay.html", "text/html"},
      {"/overlay.html/", "/overlay.html", "text/html"},
      {"/logo.png", "/logo.png", "image/png"},
      {"/assets/bridge-check.js", "/assets/bridge-check.js", "text/javascript"},
      {"/assets/with%20space.txt", "/assets/with space.txt", "text/plain"},
      {"/assets%2Fbridge-check.js", "/assets/bridge-check.js", "text/javascript"},
      {"/%E0%A4%A.js", "/index.html", "text/html"},  // a broken escape stays as it is
  };
  for (const Case& c : cases) {
    const auto resolved = resolve_asset(test_pages(), c.path);
    ASSERT_TRUE(resolved) << c.path;
    EXPECT_EQ(resolved->key, c.key) << c.path;
    EXPECT_EQ(resolved->content_type, c.content_type) << c.path;
    EXPECT_EQ(resolved->bytes, *test_pages().get(c.key)) << c.path;
  }
}

TEST(EmbeddedAssetTable, MissingPathWithoutMainPageIsNotFoundAndBrokenStreamsCountAsMissing) {
  const auto good = brotli("body{}");
  // One byte short, the stream never reaches its end, so decoding cannot finish and get must
  // answer as for an absent key.
  const std::vector<unsigned char> truncated(good.begin(), good.end() - 1);
  const AssetEntry entries[] = {{"/broken.css", {truncated.data(), truncated.size()}},
                                {"/main.css", {good.data(), good.size()}}};
  const EmbeddedAssetTable table(entries, {});

  EXPECT_EQ(table.get("/main.css"), "body{}");
  EXPECT_FALSE(table.get("/broken.css"));
  EXPECT_FALSE(resolve_asset(table, "/broken.css"));
  // This table has no /index.html, so the last fallback finds nothing either.
  EXPECT_FALSE(resolve_asset(table, "/nothing-here"));
  EXPECT_FALSE(resolve_asset(table, "/main")) << "only .html and index.html are tried";
}

TEST(EmbeddedAssetTable, ContentTypesFollowTheExtension) {
  // The last case has its only dot in a directory name, which must not be taken for an extension.
  const std::pair<const char*, const char*> cases[] = {
      {"/a.html", "text/html"},          {"/a.js", "text/javascript"},
      {"/a.css", "text/css"},            {"/a.svg", "image/svg+xml"},
      {"/a.png", "image/png"},           {"/a.jpg", "image/jpeg"},
      {"/a.woff", "application/font-woff"}, {"/a.woff2", "application/font-woff"},
      {"/a.ttf", "application/font-sfnt"},  {"/assets.d/noext", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace orvane::platform
