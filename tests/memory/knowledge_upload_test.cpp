// Chunked attachment upload on a temporary configuration folder: the staging
// files, every failure with what it leaves on disk, the stored names and
// publishing that never overwrites.
#include <gtest/gtest.h>

#include <regex>

#include "memory/assets/knowledge_upload.h"
#include "memory/assets/upload_names.h"
#include "memory_fixture.h"

namespace orvane::memory {
namespace {

namespace fs = std::filesystem;
using Source = KnowledgeAssetUploadSource;

// Tests that expect a successful start go through begin; those that check a refused start call
// start_knowledge_asset_upload directly, since begin reports every refusal as a test failure.
struct Upload : MemoryFolder {
  // A failed start returns an empty id, so the test goes on to fail on its own checks instead of
  // reading a missing value.
  std::string begin(std::string name, std::uint64_t total, std::optional<Source> source = {},
                    std::optional<std::string> media_type = {}) {
    auto info = start_knowledge_asset_upload(config(), {std::move(name), std::move(media_type), total, source});
    EXPECT_TRUE(info) << info.error();
    if (!info) return {};
    EXPECT_EQ(info->next_offset, 0u);
    EXPECT_EQ(info->max_chunk_bytes, 4'194'304u);
    return info->upload_id;
  }
  Result<UploadProgress> append(const std::string& id, std::uint64_t offset, std::string chunk) {
    return append_knowledge_asset_chunk(config(), {id, std::move(chunk), offset});
  }
  // The display name a begin stores, read back from its metadata.
  std::string stored_name(std::string name, std::optional<Source> source = {}, std::optional<std::string> type = {}) {
    // One declared byte lets the single "x" complete the upload. The name comes from the committed
    // asset, so it shows both the cleaning and any number added at publishing. Each call leaves a
    // file in assets, so the same name asked for twice within one test comes back numbered.
    const std::string id = begin(std::move(name), 1, source, std::move(type));
    EXPECT_TRUE(append(id, 0, "x"));
    auto asset = commit_knowledge_asset(config(), id);
    EXPECT_TRUE(asset) << asset.error();
    return asset ? asset->display_name : "";
  }
  fs::path staging() const { return memory() / ".system" / "knowledge-asset-imports"; }
  // True needs both files. A false result therefore says only that at least one is gone; tests
  // that care which one look at the paths themselves.
  bool staged(const std::string& id) const {
    return fs::exists(staging() / (id + ".part")) && fs::exists(staging() / (id + ".json"));
  }
  fs::path assets() const { return knowledge() / "assets"; }
};

TEST_F(Upload, ChunksArriveInOrderAndCommitPublishesTheFile) {
  const std::string id = begin("photo.png", 12, Source::drop, "image/png");
  // The pattern accepts lowercase hex only, with 4 as the version digit and 8, 9, a or b opening
  // the fourth group: a random UUID in its canonical spelling.
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  // Comparing the whole text fixes the key order and the absence of spaces, and shows that the
  // source passed to begin is not written out.
  EXPECT_EQ(text(staging() / (id + ".json")),
            R"({"uploadId":")" + id + R"(","fileName":"photo.png","mediaType":"image/png","totalBytes":12})");
  // 12 bytes: the eight of the PNG signature and the four of "body". The first chunk ends at 8, so
  // the second has to start there. The high byte and the line endings also show that content is
  // stored as raw bytes.
  const std::string png("\x89PNG\r\n\x1a\nbody", 12);
  auto first = append(id, 0, png.substr(0, 8));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->next_offset, 8u);
  EXPECT_FALSE(first->complete);

  // The same chunk again: the offset mismatch names the expected offset and keeps the upload.
  auto again = append(id, 0, png.substr(0, 8));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Attachment chunk offset mismatch: expected 8, received 0");
  EXPECT_TRUE(staged(id));

  // Going on at 8 after the refused repeat shows that the repeat added nothing; the byte
  // comparison after the commit would expose a doubled first chunk.
  auto last = append(id, 8, png.substr(8));
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->complete);
  auto asset = commit_knowledge_asset(config(), id);
  ASSERT_TRUE(asset) << asset.error();
  EXPECT_EQ(asset->display_name, "photo.png");
  EXPECT_EQ(asset->relative_path, "./assets/photo.png");
  EXPECT_EQ(asset->kind, KnowledgeAssetKind::image);
  EXPECT_EQ(asset->mime_type, "image/png");
  EXPECT_EQ(asset->size_bytes, 12u);
  EXPECT_EQ(asset->markdown, "![photo.png](./assets/photo.png)");
  EXPECT_EQ(text(assets() / "photo.png"), png);
  EXPECT_FALSE(fs::exists(staging() / (id + ".part")));
  EXPECT_FALSE(fs::exists(staging() / (id + ".json")));
}

TEST_F(Upload, PublishingNeverOverwritesAnExistingName) {
  // With the plain name and (2) both taken, the first free number is 3. The number goes before the
  // extension.
  put(assets() / "photo.png", "mine");
  put(assets() / "photo (2).png", "mine too");
  EXPECT_EQ(stored_name("photo.png"), "photo (3).png");
  EXPECT_EQ(text(assets() / "photo.png"), "mine");
  // Without an extension the number simply ends the name, and counting starts at 2 because the
  // plain name counts as the first.
  put(assets() / "README", "r");
  EXPECT_EQ(stored_name("README"), "README (2)");
}

TEST_F(Upload, FailuresEndTheUploadOrLeaveItAsTheTableSays) {
  EXPECT_EQ(start_knowledge_asset_upload(config(), {"a.txt", {}, 0, {}}).error(), "Attachment is empty");
  // This has to come before any successful start in the test, because a successful start creates
  // the staging folder.
  EXPECT_FALSE(fs::exists(staging())) << "an empty attachment creates nothing";
  // 129 bytes is one over the limit; the 128-byte type further down is accepted.
  EXPECT_EQ(start_knowledge_asset_upload(config(), {"a", std::string(129, 'a'), 1, {}}).error(),
            "Attachment media type is invalid");
  // The two bytes after the "a" are the UTF-8 form of U+0085, a control character outside ASCII,
  // so a check of single bytes below 0x20 would miss it.
  EXPECT_EQ(start_knowledge_asset_upload(config(), {"a", "a\xC2\x85", 1, {}}).error(),
            "Attachment media type is invalid");
  EXPECT_TRUE(start_knowledge_asset_upload(config(), {"a", std::string(128, 'a'), 1, {}}));
  EXPECT_TRUE(start_knowledge_asset_upload(config(), {"a", "", 1, {}}));

  // Each row breaks one rule only. The oversized chunk of 4,194,305 bytes still fits its declared
  // 5,000,000, so the chunk limit alone refuses it; the five bytes sent for a declared four are
  // far below that limit, so the total refuses them.
  const struct {
    std::string_view name;
    std::uint64_t total;
    std::uint64_t offset;
    std::size_t chunk;
    std::string_view error;
  } ending[] = {
      {"empty chunk", 10, 0, 0, "Attachment chunk has an invalid size"},
      {"oversized chunk", 5'000'000, 0, 4'194'305, "Attachment chunk has an invalid size"},
      {"past the declared size", 4, 0, 5, "Attachment chunks exceed the declared size"},
  };
  for (const auto& c : ending) {
    // Every row needs an upload of its own, because the refusal ends it. The one-byte append at
    // offset 0 would otherwise be valid, so its error shows that the upload is gone.
    const std::string id = begin("f.bin", c.total);
    auto appended = append(id, c.offset, std::string(c.chunk, 'x'));
    ASSERT_FALSE(appended) << c.name;
    EXPECT_EQ(appended.error(), c.error) << c.name;
    EXPECT_FALSE(fs::exists(staging() / (id + ".part"))) << c.name;
    EXPECT_EQ(append(id, 0, "x").error(), "Attachment upload does not exist") << c.name;
  }
  const std::string full = begin("f.bin", 4'194'304);
  EXPECT_TRUE(append(full, 0, std::string(4'194'304, 'x'))) << "the largest chunk is accepted";

  // Committing half an upload ends it; a second commit finds nothing.
  const std::string half = begin("h.bin", 4);
  ASSERT_TRUE(append(half, 0, "ab"));
  EXPECT_EQ(commit_knowledge_asset(config(), half).error(), "Attachment upload is incomplete: expected 4 bytes, received 2");
  EXPECT_EQ(commit_knowledge_asset(config(), half).error(), "Attachment upload does not exist");

  // Metadata that does not read or does not match the id ends the upload.
  const std::string broken = begin("b.bin", 4);
  // The replacement parses as JSON and carries the right id, but has no totalBytes or mediaType,
  // so it is the missing fields that are refused and not the syntax or the id.
  put(staging() / (broken + ".json"), R"({"uploadId":")" + broken + R"(","fileName":"b.bin"})");
  EXPECT_EQ(append(broken, 0, "ab").error(), "Attachment upload metadata is invalid");
  EXPECT_FALSE(fs::exists(staging() / (broken + ".part")));
  const std::string other = begin("o.bin", 4);
  const std::string stranger = begin("s.bin", 4);
  // The copy is well-formed metadata whose uploadId names the other upload. Overwriting must be
  // asked for, since begin already wrote a file there and copy_file fails on an existing target by
  // default.
  fs::copy_file(staging() / (stranger + ".json"), staging() / (other + ".json"),
                fs::copy_options::overwrite_existing);
  // No byte of the declared four has arrived, yet the error is about the mismatch: the id is
  // compared before the size.
  EXPECT_EQ(commit_knowledge_asset(config(), other).error(), "Attachment upload metadata does not match the request");
  EXPECT_FALSE(staged(other));
}

TEST_F(Upload, IdsMustBeCanonicalAndAbortIsHarmless) {
  const std::string id = begin("a.txt", 3);
  std::string upper = id;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string bare = id;
  std::erase(bare, '-');
  // The first four rows spell the same UUID in another form and are told apart from the last
  // three, which are no UUID at all. The "../" row replaces three characters, so it keeps the
  // right length of 36 and cannot be refused for its length alone.
  const struct {
    std::string id;
    std::string_view error;
  } cases[] = {
      {upper, "Attachment upload id is not canonical"},
      {"{" + id + "}", "Attachment upload id is not canonical"},
      {"urn:uuid:" + id, "Attachment upload id is not canonical"},
      {bare, "Attachment upload id is not canonical"},
      {"abc", "Invalid attachment upload id"},
      {id + " ", "Invalid attachment upload id"},
      {"../" + id.substr(3), "Invalid attachment upload id"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(append(c.id, 0, "abc").error(), c.error) << c.id;
    EXPECT_EQ(commit_knowledge_asset(config(), c.id).error(), c.error) << c.id;
    EXPECT_EQ(discard_knowledge_asset_upload(config(), c.id).error(), c.error) << c.id;
  }
  EXPECT_TRUE(staged(id)) << "an id failure leaves the upload";
  auto aborted = discard_knowledge_asset_upload(config(), id);
  ASSERT_TRUE(aborted);
  // The second member tells whether there was an upload to remove: true here, false for the
  // repeated call, which succeeds all the same.
  EXPECT_TRUE(aborted->second);
  EXPECT_FALSE(staged(id));
  aborted = discard_knowledge_asset_upload(config(), id);
  ASSERT_TRUE(aborted) << "aborting twice is harmless";
  EXPECT_FALSE(aborted->second);
}

TEST_F(Upload, BeginRemovesOnlyStaleStagingFilesItOwns) {
  const std::string stale = begin("old.bin", 4);
  const std::string fresh = begin("new.bin", 4);
  put(staging() / "notes.txt", "keep");
  // A folder named like a staging file: the name and the age both fit, so only its being a
  // directory keeps it.
  fs::create_directories(staging() / "0b5e6f1c-3a2d-4e8f-9c1b-2d3e4f5a6b7c.part");
  // 25 hours is old enough to be removed, while the upload just begun is not; the test does not
  // pin the exact limit between them.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(25);
  for (const fs::path& path : {staging() / (stale + ".part"), staging() / (stale + ".json"), staging() / "notes.txt",
                               staging() / "0b5e6f1c-3a2d-4e8f-9c1b-2d3e4f5a6b7c.part"}) {
    fs::last_write_time(path, old_time);
  }
  // Starting any upload triggers the cleaning, so the new id itself is not needed.
  begin("next.bin", 1);
  EXPECT_FALSE(fs::exists(staging() / (stale + ".part")));
  EXPECT_FALSE(fs::exists(staging() / (stale + ".json")));
  EXPECT_TRUE(staged(fresh));
  EXPECT_TRUE(fs::exists(staging() / "notes.txt"));
  EXPECT_TRUE(fs::is_directory(staging() / "0b5e6f1c-3a2d-4e8f-9c1b-2d3e4f5a6b7c.part"));
  EXPECT_EQ(append(stale, 0, "ab").error(), "Attachment upload does not exist");
}

TEST_F(Upload, StoredNamesArePasteNamesOrSanitisedGivenNames) {
  const std::regex jpg_paste(R"(image-\d{8}-\d{6}-\d{3}\.jpg)");
  // The given name is matched without its outer spaces and regardless of case, and the parameter
  // after the semicolon is ignored when the extension is chosen. The next line shows that the same
  // name from a drop is only trimmed.
  EXPECT_TRUE(std::regex_match(stored_name("  Image.PNG ", Source::paste, "image/jpeg; q=1"), jpg_paste));
  EXPECT_EQ(stored_name("  Image.PNG ", Source::drop, "image/jpeg"), "Image.PNG");
  EXPECT_EQ(stored_name("photo.png", Source::paste), "photo.png");
  // Without a media type the pasted image falls back to png.
  EXPECT_TRUE(std::regex_match(stored_name("clipboard", Source::paste), std::regex(R"(image-\d{8}-\d{6}-\d{3}\.png)")));
  EXPECT_TRUE(std::regex_match(stored_name("", Source::paste, "image/webp"), std::regex(R"(image-.*\.webp)")));

  // 7089 milliseconds are 7 seconds and 89 milliseconds, so the time reads 050607 and the last
  // group is padded to 089.
  EXPECT_EQ(paste_image_file_name(std::chrono::sys_days{std::chrono::year{2026} / 3 / 4} + std::chrono::hours{5} +
                                      std::chrono::minutes{6} + std::chrono::milliseconds{7089},
                                  "image/gif"),
            "image-20260304-050607-089.gif");
  // A percent sign is replaced only before two hex digits: %41 changes, %zz does not. Device names
  // get an underscore whatever their case, judged by the part before the first dot, so LPT9.tar.gz
  // counts, while COM0, console and aux1 do not.
  const struct {
    std::string_view given;
    std::string_view stored;
  } cases[] = {
      {"a/b:c?.txt", "a_b_c_.txt"}, {"...", "file"},           {"   ", "file"},
      {" .hidden. ", "hidden"},     {"%41bc.txt", "_41bc.txt"}, {"100%.txt", "100%.txt"},
      {"%zz", "%zz"},               {"nul", "_nul"},           {"Com1.txt", "_Com1.txt"},
      {"LPT9.tar.gz", "_LPT9.tar.gz"}, {"COM0.txt", "COM0.txt"}, {"console.txt", "console.txt"},
      {"aux1.txt", "aux1.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_upload_file_name(c.given), c.stored) << c.given;

  // 200 bytes are cut to 180 by shortening the stem to 177 and keeping the three bytes of ".md".
  const std::string long_ascii = sanitize_upload_file_name(std::string(197, 'a') + ".md");
  EXPECT_EQ(long_ascii, std::string(177, 'a') + ".md");
  // A cut inside a three-byte character drops the character whole.
  std::string wide;
  for (int i = 0; i < 70; ++i) wide += "\xE5\x9B\xBE";
  const std::string cut = sanitize_upload_file_name("a" + wide + ".md");
  // The stem may take 177 bytes. After the "a" 176 remain, which hold 58 characters of three bytes
  // (174) with two bytes left over, so the name ends at 178 bytes instead of 180.
  EXPECT_EQ(cut, "a" + wide.substr(0, 58 * 3) + ".md");
  EXPECT_LT(cut.size(), 180u);
}

}  // namespace
}  // namespace orvane::memory
