#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <webp/encode.h>
#include <zlib.h>

#include "core/base64.h"
#include "core/runtime/runtime.h"
#include "history/output/asset_verification.h"
#include "history/output/output_commands.h"
#include "history/output/output_paths.h"
#include "history/output/image_preview.h"
#include "history_fixture.h"

namespace orvane::history {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using testing::HistoryTest;

GdkPixbuf* solid_pixbuf(int width, int height) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, 0x3366ccff);
  return pixbuf;
}

std::string encoded(int width, int height, const char* type) {
  GdkPixbuf* pixbuf = solid_pixbuf(width, height);
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr));
  std::string bytes(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

std::string webp(int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3, 0x80);
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeLosslessRGB(rgb.data(), width, height, width * 3, &out);
  std::string bytes(reinterpret_cast<char*>(out), size);
  WebPFree(out);
  return bytes;
}

// A PNG signature and header chunk only: the size is known, the pixels are not there.
std::string png_header_only(std::uint32_t width, std::uint32_t height) {
  std::string chunk = "IHDR";
  for (std::uint32_t v : {width, height})
    for (int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<char>((v >> shift) & 0xff));
  chunk += std::string("\x08\x02\x00\x00\x00", 5);
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), chunk.size());
  std::string out = "\x89PNG\r\n\x1a\n";
  out += std::string("\x00\x00\x00\x0d", 4) + chunk;
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((crc >> shift) & 0xff));
  return out;
}

class OutputPreview : public HistoryTest {
 protected:
  // Publishes an output of generated images for record "va" and stores the record.
  std::vector<StoredOutputAttachment> publish(const std::vector<std::pair<std::string, std::string>>& images) {
    OutputHistoryInput input;
    for (const auto& [media_type, bytes] : images) {
      const fs::path file = generated_image_dir(config_dir()) / (std::to_string(input.attachments.size()) + ".img");
      write_text(file, bytes);
      input.attachments.push_back({"image", media_type, "image", bytes.size(), GeneratedImageSource{file}});
    }
    auto staged = stage_output_history(config_dir(), "va", input, {});
    EXPECT_TRUE(staged && publish_output_history(config_dir(), "va", *staged));
    auto r = record("va", "success", "voice_assistant");
    r.output_summary = staged->summary();
    write_store({"1.0", {r}});
    return read_output_manifest(config_dir(), "va").value()->attachments;
  }

  Result<OutputAssetPreview> preview(const StoredOutputAttachment& a, std::string_view variant = "thumbnail") {
    return read_output_asset_preview(config_dir(), "va", a.asset_id, variant, {});
  }

  static std::pair<int, int> png_size(const std::string& data_url) {
    const auto bytes = core::base64_decode(data_url.substr(std::string("data:image/png;base64,").size())).value();
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    std::pair size{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)};
    g_object_unref(loader);
    return size;
  }
};

TEST_F(OutputPreview, ThumbnailsFitTheBoxForEachFormat) {
  const std::string png = encoded(100, 50, "png");
  const auto attachments = publish({{"image/png", png},
                                    {"image/jpeg", encoded(4000, 3000, "jpeg")},
                                    {"image/webp", webp(60, 80)}});
  const std::pair<int, int> expected[] = {{360, 180}, {320, 240}, {180, 240}};
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    auto thumbnail = preview(attachments[i]);
    ASSERT_TRUE(thumbnail) << i << ": " << thumbnail.error();
    EXPECT_EQ(thumbnail->media_type, "image/png");
    EXPECT_EQ(png_size(thumbnail->data_url), expected[i]) << attachments[i].media_type;
  }
  auto original = preview(attachments[0], "original");
  ASSERT_TRUE(original);
  EXPECT_EQ(original->data_url, "data:image/png;base64," + core::base64_encode(png));
  EXPECT_EQ(write_output_preview(*original),
            R"({"data_url":")" + original->data_url + R"(","media_type":"image/png"})");
}

TEST_F(OutputPreview, RefusesWhatItCannotServeSafely) {
  const auto attachments = publish({{"image/jpeg", encoded(8, 8, "png")},
                                    {"image/png", png_header_only(10000, 4001)},
                                    {"image/png", png_header_only(10000, 4000)},
                                    {"image/png", "not an image at all"},
                                    {"image/png", encoded(8, 8, "png")}});
  EXPECT_EQ(preview(attachments[0]).error(), "Output attachment type does not match its content");
  EXPECT_EQ(preview(attachments[1]).error(), "Output attachment dimensions exceed the safety limit");
  EXPECT_EQ(preview(attachments[2]).error(), "Output attachment image is invalid");
  EXPECT_EQ(preview(attachments[3]).error(), "Output attachment is not a supported image");
  EXPECT_EQ(preview(attachments[4], "Thumbnail").error(), "Unsupported output preview variant");
  EXPECT_EQ(read_output_asset_preview(config_dir(), "va", "a/b", "thumbnail", {}).error(), "Invalid asset id");
  EXPECT_EQ(read_output_asset_preview(config_dir(), "va", "unknown", "thumbnail", {}).error(),
            "Output attachment does not belong to this record");

  // Same size, other bytes: changed in the detail and refused by the preview.
  const auto& copy = std::get<GeneratedCopy>(attachments[4].storage);
  const fs::path file = output_history_root(config_dir()) / "va" / copy.file_name;
  std::string bytes = test::read_file(file);
  bytes.back() ^= 1;
  write_text(file, bytes);
  EXPECT_EQ(preview(attachments[4]).error(), "The original output attachment has changed");
  auto detail = read_output_detail(config_dir(), "va", {});
  ASSERT_TRUE(detail && *detail);
  EXPECT_EQ((*detail)->attachments[4].availability, "changed");
  EXPECT_FALSE((*detail)->attachments[4].previewable);
  EXPECT_TRUE((*detail)->attachments[2].previewable);  // verified bytes: the decode is the preview's concern

  fs::remove(file);
  EXPECT_EQ(read_output_detail(config_dir(), "va", {}).value()->attachments[4].availability, "missing");
  fs::remove_all(output_history_root(config_dir()) / "va");
  EXPECT_EQ(preview(attachments[0]).error(), "Output history is unavailable");
  EXPECT_EQ(read_output_detail(config_dir(), "va", {}).error(), "Output history manifest is unavailable");
}

TEST_F(OutputPreview, StoredFileNamesAreChecked) {
  const std::string id = "asset-1";
  struct Case {
    std::string name;
    const char* expected;
  };
  const Case cases[] = {{"..", "Invalid stored output file name"},
                        {"asset-1.png\\x", "Invalid stored output file name"},
                        {"other.png", "Stored output file does not match its asset id"},
                        {"asset-1.png", "Stored output file is missing"},
                        {"asset-1.link", "Stored output file is not a regular file"}};
  write_text(config_dir() / "config.json", "{}");
  fs::create_directories(output_history_root(config_dir()) / "va");
  fs::create_symlink(config_dir() / "config.json", output_history_root(config_dir()) / "va" / "asset-1.link");
  for (const auto& c : cases)
    EXPECT_EQ(resolve_stored_output_file(config_dir(), "va", id, c.name).error(), c.expected) << c.name;
}

TEST_F(OutputPreview, DetailFromRecordAloneAndKnowledgeReferences) {
  auto r = record("sum", "error", "voice_assistant");
  r.error_message = "zov处理中断，请重试";
  r.output_summary = summary_only_output_summary(r.text, r.status);
  auto plain = record("plain");
  write_store({"1.0", {r, plain}});
  EXPECT_EQ(write_output_detail(read_output_detail(config_dir(), "plain", {}).value()), "null");
  EXPECT_EQ(write_output_detail(read_output_detail(config_dir(), "sum", {}).value()),
            R"({"schema_version":1,"generated_text":"text of sum","output_mode":"unknown","text_delivery":"failed",)"
            R"("attachment_delivery":"not_applicable","send_verification":"unknown",)"
            R"("user_notice":"zov处理中断，请重试","attachments":[]})");

  write_text(config_dir() / "knowledge" / "a.pdf", "pdf");
  const KnowledgeInspector inspect = [&](const fs::path&, std::string_view) -> Result<KnowledgeAttachmentInfo> {
    return KnowledgeAttachmentInfo{config_dir() / "knowledge" / "a.pdf", "image/png", "image", 3};
  };
  StoredOutputAttachment unverified{"k1", "a", "image/png", "image", 3, KnowledgeReference{"a.pdf", std::nullopt}};
  EXPECT_EQ(output_attachment_availability(config_dir(), "sum", unverified, inspect), "available_unverified");
  EXPECT_EQ(verify_output_attachment_file(config_dir(), "sum", unverified, inspect).value(),
            config_dir() / "knowledge" / "a.pdf");
  StoredOutputAttachment gone{"m1", "a", "image/png", "image", 3, MetadataOnly{"copy_failed"}};
  EXPECT_EQ(output_attachment_availability(config_dir(), "sum", gone, inspect), "not_retained");
  EXPECT_EQ(verify_output_attachment_file(config_dir(), "sum", gone, inspect).error(),
            "The original output attachment was not retained");
}

TEST_F(OutputPreview, CommandsAnswerAsJson) {
  const auto attachments = publish({{"image/png", encoded(4, 4, "png")}});
  core::runtime::Runtime runtime;
  auto detail = std::move(runtime.spawn(get_transcription_output_detail("va", {}))).join();
  ASSERT_TRUE(detail && *detail);
  EXPECT_THAT(**detail, StartsWith(R"({"schema_version":1,)"));
  auto asset = std::move(runtime.spawn(get_transcription_output_asset("va", attachments[0].asset_id, "original", {})))
                   .join();
  ASSERT_TRUE(asset && *asset);
  EXPECT_THAT(**asset, StartsWith(R"({"data_url":"data:image/png;base64,)"));
}

}  // namespace
}  // namespace orvane::history
