// The attachment commands as the page calls them: a generated picture
// uploaded in raw 4 MiB chunks with the two headers, committed, previewed and
// decoded back; the header and body checks that refuse a chunk before the
// upload is touched; existence and preview answers.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "core/base64.h"
#include "core/config_dir.h"
#include "app_fixture.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::app::ipc {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// 4 x 1024 x 1024 bytes, the same figure the begin command reports as maxChunkBytes. A body of
// exactly this size is accepted; one byte more is refused.
constexpr std::size_t kChunk = 4'194'304;

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // rows without padding
};

// A picture whose pixels are noise, stored without compression so that its
// size is known: 2048 x 1536 RGB is 9 MiB of pixels.
std::pair<std::string, Pixels> noise_png(int width, int height) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  Pixels pixels{width, height, {}};
  // The fixed seed yields the same picture on every run, so a failure can be repeated.
  std::mt19937 noise(38);
  guchar* data = gdk_pixbuf_get_pixels(pixbuf);
  // Rows may be padded to more than width * 3 bytes, so the picture is indexed by its stride while
  // the copy in rgb stays packed.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width * 3; ++x) {
      // The generator returns 32 bits and the cast keeps the low eight.
      data[y * stride + x] = static_cast<guchar>(noise());
      pixels.rgb.push_back(data[y * stride + x]);
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  // The save function takes null-terminated arrays of writable strings, so the option is kept in
  // char arrays and not in literals.
  char compression_key[] = "compression";
  char compression_value[] = "0";
  char* keys[] = {compression_key, nullptr};
  char* values[] = {compression_value, nullptr};
  EXPECT_TRUE(gdk_pixbuf_save_to_bufferv(pixbuf, &buffer, &size, "png", keys, values, nullptr));
  // Copied with its length because PNG data contains zero bytes. The buffer was allocated by the
  // library and belongs to the caller, who releases it with g_free.
  std::string bytes(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return {std::move(bytes), std::move(pixels)};
}

// Decodes a whole picture held in memory to packed RGB. Closing the loader ends the input and must
// come before the picture is fetched. It assumes three bytes per pixel, which holds for what
// noise_png makes.
Pixels decode(std::string_view bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  EXPECT_TRUE(gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr));
  EXPECT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
  // Borrowed from the loader, so it is not released here, and its pixels are copied before the
  // loader goes.
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  Pixels pixels{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), {}};
  const guchar* data = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  // Takes width * 3 bytes of each row and drops the padding, so the result compares directly with
  // the pixels noise_png recorded.
  for (int y = 0; y < pixels.height; ++y) pixels.rgb.insert(pixels.rgb.end(), data + y * stride, data + y * stride + pixels.width * 3);
  g_object_unref(loader);
  return pixels;
}

// Offers two views of an answer: call gives the parsed value, while dispatch keeps the command's
// output so that call_text can render it as text. The upload helpers build on them: begin returns
// the id, send adds the two headers, and upload runs the whole sequence.
struct KnowledgeAssetDispatch : ::testing::Test {
  Result<platform::CommandOutput> dispatch(platform::CommandRequest request) {
    auto answer = std::move(app.runtime.spawn(app.commands.dispatch(std::move(request), {}))).join();
    return answer ? std::move(*answer) : fail("no answer");
  }
  Result<json> call(std::string command, json args) { return app.invoke(std::move(command), std::move(args)); }
  // The answer's JSON text as the page gets it, keys in their order.
  std::string call_text(std::string command, json args) {
    // Goes through dispatch because nlohmann::json sorts the keys of an object; only the text can
    // show the order in which they were written.
    auto answer = dispatch({.window_label = "main", .command = std::move(command), .args = std::move(args),
                            .raw_body = {}, .headers = {}});
    EXPECT_TRUE(answer) << answer.error();
    return answer ? answer->to_json_text() : "";
  }

  // A chunk as the page sends it: raw bytes and the two headers.
  Result<json> chunk(std::vector<std::pair<std::string, std::string>> headers, std::optional<std::string> body) {
    return platform::answer_value(dispatch({.window_label = "main", .command = "append_knowledge_asset_upload_chunk",
                                            .args = json::object(), .raw_body = std::move(body),
                                            .headers = std::move(headers)}));
  }
  Result<json> send(const std::string& id, std::uint64_t offset, std::string body) {
    // The offset travels as decimal text in a header, since the body holds nothing but the chunk's
    // bytes.
    return chunk({{"x-orvane-upload-id", id}, {"x-orvane-upload-offset", std::to_string(offset)}}, std::move(body));
  }
  std::string begin(const std::string& name, std::uint64_t total) {
    auto info = call("begin_knowledge_asset_upload", {{"fileName", name}, {"totalBytes", total}, {"source", "drop"}});
    EXPECT_TRUE(info) << info.error();
    // A failed begin has already been recorded as a test failure; the empty id only lets the
    // helper return.
    return info ? (*info)["uploadId"].get<std::string>() : "";
  }
  // Begin, every chunk in order, commit: the committed asset.
  Result<json> upload(const std::string& name, const std::string& bytes) {
    const std::string id = begin(name, bytes.size());
    // For the test picture of a little over 9 MiB the offsets are 0, 4194304 and 8388608. substr
    // clips the last piece to what is left.
    for (std::size_t offset = 0; offset < bytes.size(); offset += kChunk) {
      auto sent = send(id, offset, bytes.substr(offset, kChunk));
      // A refused chunk ends the upload without a commit, and its error is handed to the caller.
      if (!sent) return sent;
      EXPECT_EQ(*sent, json(nullptr));
    }
    return call("commit_knowledge_asset_upload", {{"uploadId", id}});
  }
  // Unfinished uploads lie here, each as a .part file with the bytes and a .json file of the same
  // stem; committed files move on to the assets folder.
  fs::path staging() const { return base.path() / "Orvane" / "memory" / ".system" / "knowledge-asset-imports"; }
  fs::path assets() const { return base.path() / "Orvane" / "memory" / "knowledge" / "assets"; }

  // The order of these three matters: the override needs the folder's path, and the application is
  // built while the override is in force. On the way out the folder goes last.
  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
  test::FakeApp app;
};

TEST_F(KnowledgeAssetDispatch, PictureUploadedInChunksIsPublishedTwiceAndPreviewsToTheSamePixels) {
  const auto [png, pixels] = noise_png(2048, 1536);
  // The pixels alone are 2048 x 1536 x 3 = 9437184 bytes, exactly 9 MiB, and the PNG framing adds
  // a little. These bounds guarantee two full chunks and a shorter third one.
  ASSERT_GT(png.size(), 9u * 1024 * 1024);
  ASSERT_LT(png.size(), 10u * 1024 * 1024);

  const std::string info =
      call_text("begin_knowledge_asset_upload", {{"fileName", "photo.png"}, {"totalBytes", png.size()}});
  // The id differs from run to run, so it is read from the answer and spliced into the expected
  // text.
  const std::string id = json::parse(info)["uploadId"];
  EXPECT_EQ(info, R"({"uploadId":")" + id + R"(","nextOffset":0,"maxChunkBytes":4194304})");
  ASSERT_TRUE(send(id, 0, png.substr(0, kChunk)));
  // A repeated chunk is refused with the offset the upload expects, and the upload goes on.
  EXPECT_EQ(send(id, 0, png.substr(0, kChunk)).error(),
            "Attachment chunk offset mismatch: expected 4194304, received 0");
  ASSERT_TRUE(send(id, kChunk, png.substr(kChunk, kChunk)));
  ASSERT_TRUE(send(id, 2 * kChunk, png.substr(2 * kChunk)));
  // The last raw string uses the delimiter x because its text contains a closing parenthesis
  // followed by a quote, which would end a plain raw string early.
  EXPECT_EQ(call_text("commit_knowledge_asset_upload", {{"uploadId", id}}), R"({"displayName":"photo.png","relativePath":"./assets/photo.png","kind":"image",)"
                           R"("mimeType":"image/png","sizeBytes":)" + std::to_string(png.size()) +
                               R"x(,"markdown":"![photo.png](./assets/photo.png)"})x");

  // The same name again: the first asset is not overwritten and the second gets a number.
  auto second = upload("photo.png", png);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ((*second)["displayName"], "photo (2).png");
  // The label keeps the plain name while the target is percent-encoded: %20 for the space, %28 and
  // %29 for the parentheses, which could otherwise be taken for the link's own.
  EXPECT_EQ((*second)["markdown"], "![photo (2).png](./assets/photo%20%282%29.png)");
  EXPECT_EQ(test::read_file(assets() / "photo (2).png"), png);
  EXPECT_TRUE(fs::is_empty(staging()));

  // The encoded form from the Markdown link is accepted as a path and finds the file whose name
  // has the space and parentheses.
  auto exists = call("knowledge_asset_exists", {{"assetPath", "./assets/photo%20%282%29.png"}});
  ASSERT_TRUE(exists) << exists.error();
  EXPECT_EQ(*exists, json(true));
  auto url = call("get_knowledge_asset_preview_data_url", {{"assetPath", (*second)["relativePath"]}});
  ASSERT_TRUE(url) << url.error();
  const std::string prefix = "data:image/png;base64,";
  // Checked first because the next step cuts off exactly this many characters and decodes the
  // rest.
  ASSERT_TRUE(url->get<std::string>().starts_with(prefix));
  auto decoded = core::base64_decode(url->get<std::string>().substr(prefix.size()));
  ASSERT_TRUE(decoded);
  const Pixels previewed = decode(std::string(decoded->begin(), decoded->end()));
  EXPECT_EQ(previewed.width, 2048);
  EXPECT_EQ(previewed.height, 1536);
  // PNG is lossless, so equality shows that the chunks were joined in order and that the preview
  // was neither scaled down nor recompressed with loss.
  EXPECT_TRUE(previewed.rgb == pixels.rgb);
}

TEST_F(KnowledgeAssetDispatch, ChunkHeadersAndBodyAreCheckedInOrderBeforeTheUploadIsTouched) {
  const std::string id = begin("a.bin", 10);
  const std::string missing_id = "Attachment upload id header is missing";
  const std::string bad_offset = "Attachment upload offset header is invalid";
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // Each row passes the checks before its own and fails the next: id header, offset header, body
  // present, body size, expected offset. The first row lacks everything yet reports the id.
  // 18446744073709551616 is 2 to the power of 64, one more than a 64-bit offset can hold.
  const struct {
    Headers headers;
    std::optional<std::string> body;
    std::string error;
  } cases[] = {
      {{}, std::nullopt, missing_id},
      {{{"x-orvane-upload-id", "a\x01"}}, "x", "Attachment upload id header is invalid"},
      {{{"x-orvane-upload-id", id}}, "x", "Attachment upload offset header is missing"},
      {{{"x-orvane-upload-id", id}, {"x-orvane-upload-offset", "1e3"}}, "x", bad_offset},
      {{{"x-orvane-upload-id", id}, {"x-orvane-upload-offset", " 1"}}, "x", bad_offset},
      {{{"x-orvane-upload-id", id}, {"x-orvane-upload-offset", "-0"}}, "x", bad_offset},
      {{{"x-orvane-upload-id", id}, {"x-orvane-upload-offset", "+"}}, "x", bad_offset},
      {{{"x-orvane-upload-id", id}, {"x-orvane-upload-offset", ""}}, "x", bad_offset},
      {{{"x-orvane-upload-id", id}, {"x-orvane-upload-offset", "18446744073709551616"}}, "x", bad_offset},
      {{{"x-orvane-upload-id", id}, {"x-orvane-upload-offset", "0"}}, std::nullopt,
       "Attachment upload chunk must be raw binary data"},
      {{{"x-orvane-upload-id", id}, {"x-orvane-upload-offset", "0"}}, "", "Attachment chunk has an invalid size"},
      {{{"x-orvane-upload-id", id}, {"x-orvane-upload-offset", "0"}}, std::string(kChunk + 1, 'x'),
       "Attachment chunk has an invalid size"},
      {{{"x-orvane-upload-id", id}, {"x-orvane-upload-offset", "3"}}, "x",
       "Attachment chunk offset mismatch: expected 0, received 3"},
  };
  for (const auto& c : cases) {
    auto answer = chunk(c.headers, c.body);
    ASSERT_FALSE(answer) << c.error;
    EXPECT_EQ(answer.error(), c.error);
  }
  EXPECT_TRUE(fs::exists(staging() / (id + ".part"))) << "the upload is still there";
  // Header names match whatever their case, and a leading plus before digits is accepted, although
  // the plus alone and "-0" were refused above.
  EXPECT_TRUE(chunk({{"X-Orvane-Upload-Id", id}, {"x-orvane-upload-offset", "+0"}}, "abc"));
  // Exactly these three bytes: none of the refused bodies reached the file.
  EXPECT_EQ(test::read_file(staging() / (id + ".part")), "abc");
}

TEST_F(KnowledgeAssetDispatch, ArgumentsAbortAndAStaleUploadCleanedByTheNextBegin) {
  // The source is checked while the arguments are decoded. The value "drop", which the begin
  // helper sends, passes, and the argument may also be left out.
  EXPECT_TRUE(call("begin_knowledge_asset_upload", {{"fileName", "a"}, {"totalBytes", 1}, {"source", "clipboard"}})
                  .error()
                  .starts_with("invalid args `source` for command `begin_knowledge_asset_upload`"));
  EXPECT_EQ(call("begin_knowledge_asset_upload", {{"fileName", "a"}, {"totalBytes", 0}}).error(), "Attachment is empty");

  const std::string stale = begin("old.bin", 4);
  // Two of four bytes, so the upload is unfinished when it is made to look old.
  ASSERT_TRUE(send(stale, 0, "ab"));
  // Both files of the upload are set back 24 hours, so it looks old whichever of them is
  // consulted.
  for (const char* extension : {".part", ".json"}) {
    fs::last_write_time(staging() / (stale + extension), fs::file_time_type::clock::now() - std::chrono::hours(24));
  }
  // Beginning another upload is what removes the old one; no separate command is called for it.
  const std::string fresh = begin("new.bin", 4);
  EXPECT_FALSE(fs::exists(staging() / (stale + ".part")));
  // Offset 2 would be the right next offset after "ab", so the refusal comes from the missing
  // upload and not from a mismatch.
  EXPECT_EQ(send(stale, 2, "cd").error(), "Attachment upload does not exist");
  EXPECT_EQ(call("abort_knowledge_asset_upload", {{"uploadId", fresh}}), json(nullptr));
  // Aborting an upload that is already gone succeeds as well, so the page may repeat the call.
  EXPECT_EQ(call("abort_knowledge_asset_upload", {{"uploadId", fresh}}), json(nullptr));
  EXPECT_FALSE(fs::exists(staging() / (fresh + ".part")));
  // A malformed id has its own error, distinct from that of a well-formed id whose upload is gone.
  EXPECT_EQ(call("commit_knowledge_asset_upload", {{"uploadId", "abc"}}).error(), "Invalid attachment upload id");
}

TEST_F(KnowledgeAssetDispatch, ExistenceAndPreviewAnswers) {
  // A file that is not there is an ordinary answer of false, whereas the absolute path in the next
  // check is an error.
  EXPECT_EQ(call("knowledge_asset_exists", {{"assetPath", "assets/x.png"}}), json(false));
  EXPECT_EQ(call("knowledge_asset_exists", {{"assetPath", "/etc/passwd"}}).error(), "无法确认附件是否存在，请重新添加");
  fs::create_directories(assets());
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // commands look at it.
  std::ofstream(assets() / "r.pdf") << "%PDF-1.7";
  EXPECT_EQ(call("knowledge_asset_exists", {{"assetPath", "assets/r.pdf"}}), json(true));
  // The file exists, as the previous check shows; it is refused for its kind.
  EXPECT_EQ(call("get_knowledge_asset_preview_data_url", {{"assetPath", "assets/r.pdf"}}).error(),
            "Only image attachments can be previewed as data URLs");
}

}  // namespace
}  // namespace orvane::app::ipc
