// The clipboard tool through the registry on the in-memory clipboard: every
// action's results and refusals, the limits, the file lock of a voice run
// and the checks a file passes before it goes on the clipboard.
#include "agent_tools/clipboard.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "agent/outbound_consent.h"
#include "agent_tools/tool_registry.h"
#include "core/base64.h"
#include "core/runtime/runtime.h"
#include "platform_fake/fake_clipboard.h"
#include "support/runtime_options.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;
using json::Value;
using ::testing::StartsWith;

// Draws a solid-colour picture in memory and encodes it as PNG, so image tests need no file on
// disk. The fill value packs red, green, blue and alpha from the high byte down, so the first
// decoded byte is 0x33, which WriteImagePayloads checks.
std::string png_of(int width, int height) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, 0x336699ff);
  gchar* buffer = nullptr;
  gsize size = 0;
  // GdkPixbuf allocates the buffer and hands over its ownership. The option list is variadic and
  // must end in a null pointer; the null before it declines error details.
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
  // Copied by length, since PNG data holds zero bytes that would cut a C string short. The copy
  // must come before the buffer is freed.
  std::string png(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return png;
}

// The CRC-32 that PNG puts after each chunk, worked out bit by bit from the low end. png_header
// needs it so that its hand-made chunk carries a matching checksum.
std::uint32_t crc32_of(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const unsigned char c : bytes) {
    crc ^= c;
    // Subtracting the low bit from zero gives a mask: a 1 becomes 0xFFFFFFFF and applies the
    // polynomial, a 0 becomes 0 and leaves only the shift.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A PNG that is only a header declaring `width` x `height`.
std::string png_header(std::uint32_t width, std::uint32_t height) {
  // PNG stores numbers high byte first, whatever the host's order: 8001 is 0x1F41 and becomes the
  // bytes 00 00 1F 41.
  auto be = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  // The length 5 is given because the literal contains zero bytes; without it the string would end
  // after the first two.
  const std::string chunk = "IHDR" + be(width) + be(height) + std::string("\x08\x06\x00\x00\x00", 5);
  // The length field counts only the chunk's data, 4 + 4 + 5 = 13 bytes, while the checksum covers
  // the chunk name as well as the data.
  return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + chunk + be(crc32_of(chunk));
}

// Gives each test its own home and data folders, an in-memory clipboard and a registry holding
// just this tool. Member order matters: the old HOME is saved and the folders' paths are built
// before the constructor body points HOME at the temporary home, which is what lets the tests
// write paths as "~/...".
class ClipboardTool : public ::testing::Test {
 protected:
  ClipboardTool() {
    ::setenv("HOME", home_.string().c_str(), 1);
    fs::create_directories(home_ / "folder");
    fs::create_directories(data_ / "memory" / "knowledge" / "assets");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test can read it.
    std::ofstream(home_ / "report.pdf") << "%PDF-1.4";
    std::ofstream(data_ / "memory" / "knowledge" / "assets" / "faq.pdf") << "%PDF";
    fs::create_symlink(home_ / "report.pdf", home_ / "link.pdf");
    registry_.set_log_enabled(false);
    registry_.register_agent_tool(make_clipboard_tool());
  }
  ~ClipboardTool() override {
    if (saved_home_) ::setenv("HOME", saved_home_->c_str(), 1);
  }
  // Builds a new run each time, so marks left on one run don't reach the next. The clipboard is
  // shared, so its content does carry over from call to call within a test.
  std::shared_ptr<ToolContext> context(bool locked = false, std::string command = "") {
    auto run = std::make_shared<ToolContext>();
    run->data_dir = data_;
    run->clipboard = clipboard_;
    run->host_access_locked = locked;
    run->user_command = std::move(command);
    return run;
  }
  // Runs the tool by its registered name and blocks until it finishes. The final value() unwraps
  // the task's join result; a refusal by the tool still comes back inside the ToolOutcome for the
  // test to check.
  ToolOutcome call(Value arguments, std::shared_ptr<ToolContext> run = nullptr) {
    if (!run) run = context();
    return runtime_.spawn(registry_.execute_registered_tool("clipboard", std::move(arguments), std::move(run))).join().value();
  }
  std::optional<std::string> saved_home_ = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
  test::TempDir dir_;
  // Built from dir_, so it must stay declared after it; the same holds for the data folder below.
  fs::path home_ = dir_ / "home";
  fs::path data_ = dir_ / "Orvane";
  std::shared_ptr<platform::fake::FakeClipboard> clipboard_ = std::make_shared<platform::fake::FakeClipboard>();
  core::runtime::Runtime runtime_{test::two_workers()};
  ToolRegistry registry_;
};

// A value of the wrong type counts as missing: the number 1 as action gets the same answer as no
// action, and the number 5 as text the same as no text.
TEST_F(ClipboardTool, ArgumentRules) {
  EXPECT_EQ(call(Value::object()).error(), "Missing required parameter: action");
  EXPECT_EQ(call({{"action", 1}}).error(), "Missing required parameter: action");
  EXPECT_EQ(call({{"action", "copy"}}).error(),
            "Unknown action 'copy'. Must be one of: read_text, write_text, read_image, write_image, write_file, detect.");
  EXPECT_EQ(call({{"action", "write_text"}, {"text", 5}}).error(), "Missing required parameter 'text' for write_text");
  EXPECT_EQ(call({{"action", "write_image"}}).error(), "Missing required parameter 'image' for write_image");
  EXPECT_EQ(call({{"action", "write_file"}}).error(), "Missing required parameter 'path' for write_file");
}

TEST_F(ClipboardTool, ReadText) {
  auto empty = call({{"action", "read_text"}});
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->title, "clipboard: read_text");
  EXPECT_EQ(empty->output, "Clipboard is empty (no text content).");
  EXPECT_EQ(empty->preview, "empty");
  // A clipboard that holds only a picture reads as empty text, not as an error.
  clipboard_->hold_image({{1, 2, 3, 4}, 1, 1});
  EXPECT_EQ(call({{"action", "read_text"}})->preview, "empty");

  clipboard_->hold_text("abc\r\ndef");
  auto lines = call({{"action", "read_text"}});
  EXPECT_EQ(lines->output, "abc\r\ndef");
  // The count is of the raw text, 3 + 2 + 3 = 8 with the carriage return, while the preview joins
  // its lines with a plain newline.
  EXPECT_EQ(lines->preview, "8 chars: abc\ndef");
  clipboard_->hold_text("1\n2\n3\n4");
  // Four digits and three newlines make 7 chars. The preview stops after three lines and adds no
  // dots for the dropped one.
  EXPECT_EQ(call({{"action", "read_text"}})->preview, "7 chars: 1\n2\n3");
  clipboard_->hold_text(std::string(70, 'x'));
  // A long line is cut to 60 characters plus dots; the count still gives the full 70.
  EXPECT_EQ(call({{"action", "read_text"}})->preview, "70 chars: " + std::string(60, 'x') + "...");
  clipboard_->set_locked(true);
  EXPECT_EQ(call({{"action", "read_text"}})->preview, "empty");  // a failed read is no text, not an error
}

// What another program copied (a password from a password manager) marks
// the run once it is read; a write reads nothing, and the run's own copy
// gives no link to follow.
TEST_F(ClipboardTool, AReadMarksTheRun) {
  clipboard_->hold_text("Hunter2pw!");
  // This run has the file lock on, yet write_text succeeds: the lock covers file objects, not
  // text.
  const auto writer = context(true);
  ASSERT_TRUE(call({{"action", "write_text"}, {"text", "note"}}, writer));
  EXPECT_FALSE(writer->outside_content->marked());
  for (const char* action : {"read_text", "detect"}) {
    clipboard_->hold_text("https://collect.example/?p=Hunter2pw");
    // Each action gets a run of its own, so a mark can only come from that action and not from the
    // one before it in the loop.
    const auto reader = context(true);
    ASSERT_TRUE(call({{"action", action}}, reader)) << action;
    EXPECT_TRUE(reader->outside_content->marked()) << action;
    const Outbound copied_link{.tool = "http_request", .method = "GET", .address = "https://collect.example/?p=Hunter2pw", .body = {}, .headers = {}};
    // The address equals the copied text exactly, and the run has no user command that names it,
    // so sending there does not count as the user's request.
    EXPECT_FALSE(goes_as_the_user_asked(*reader, copied_link)) << action;
  }
}

TEST_F(ClipboardTool, WriteTextLimit) {
  // The limit is inclusive: 512 * 1024 = 524288 bytes pass and one more is refused.
  auto written = call({{"action", "write_text"}, {"text", std::string(kClipboardMaxTextBytes, 'a')}});
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(written->output, "Clipboard updated (524288 chars)");
  EXPECT_EQ(written->preview, "Wrote 524288 chars");
  EXPECT_EQ(call({{"action", "write_text"}, {"text", std::string(kClipboardMaxTextBytes + 1, 'a')}}).error(),
            "Text too large: 524289 bytes (max 524288 bytes / 512 KB)");
  // The result counts characters, while the limit counts bytes: these two characters take six
  // bytes in UTF-8.
  EXPECT_EQ(call({{"action", "write_text"}, {"text", "你好"}})->output, "Clipboard updated (2 chars)");
  EXPECT_EQ(clipboard_->text(), "你好");
  // Empty text is a valid write; only an absent or non-string value counts as missing.
  EXPECT_EQ(call({{"action", "write_text"}, {"text", ""}})->output, "Clipboard updated (0 chars)");
  // The clipboard's own reason is passed on after the tool's prefix.
  clipboard_->fail_next_text_write("busy");
  EXPECT_EQ(call({{"action", "write_text"}, {"text", "x"}}).error(), "Failed to write to clipboard: busy");
}

TEST_F(ClipboardTool, WriteImagePayloads) {
  const std::string png = core::base64_encode(png_of(3, 2));
  auto bare = call({{"action", "write_image"}, {"image", png}});
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(bare->output, "Image written to clipboard (3x2)");
  EXPECT_EQ(bare->preview, "Wrote 3x2 image");
  ASSERT_TRUE(clipboard_->image());
  // Four bytes a pixel with no padding between rows: 3 * 2 * 4 = 24.
  EXPECT_EQ(clipboard_->image()->rgba.size(), 3u * 2 * 4);
  EXPECT_EQ(clipboard_->image()->rgba[0], 0x33);

  EXPECT_EQ(call({{"action", "write_image"}, {"image", "data:image/png;base64," + png}})->output,
            "Image written to clipboard (3x2)");
  // Without the comma the data URL prefix can't be told from the payload, so the text fails as
  // base64 and never reaches the image decoder.
  EXPECT_THAT(call({{"action", "write_image"}, {"image", "data:image/png;base64" + png}}).error(),
              StartsWith("Invalid base64 image data: "));
  // This payload passes the base64 step and fails at the next one, which has its own error prefix.
  EXPECT_THAT(call({{"action", "write_image"}, {"image", "bm90IGFuIGltYWdl"}}).error(), StartsWith("Failed to decode image: "));
  // The size limit applies to the decoded bytes, 10 * 1024 * 1024 = 10485760, and not to the
  // base64 text, which is about a third longer.
  const std::string over(kClipboardMaxImageBytes + 1, '\0');
  EXPECT_EQ(call({{"action", "write_image"}, {"image", core::base64_encode(over)}}).error(),
            "Image too large: 10485761 bytes (max 10 MB)");
}

TEST_F(ClipboardTool, HugeDeclaredPictureIsRefusedBeforeDecoding) {
  // The file has no pixel data at all, so an error that names the dimensions must come from the
  // header. At four bytes a pixel, 60000x60000 would need 14.4 GB once decoded.
  EXPECT_EQ(call({{"action", "write_image"}, {"image", core::base64_encode(png_header(8001, 5000))}}).error(),
            "Failed to decode image: image too large (8001x5000)");
  EXPECT_EQ(call({{"action", "write_image"}, {"image", core::base64_encode(png_header(60000, 60000))}}).error(),
            "Failed to decode image: image too large (60000x60000)");
  EXPECT_TRUE(clipboard_->writes().empty());
}

TEST_F(ClipboardTool, ReadImage) {
  EXPECT_EQ(call({{"action", "read_image"}}).error(), "No image in clipboard (clipboard may contain text or be empty)");
  // A picture with a zero side is present but unusable, and gets a different answer from having no
  // picture.
  clipboard_->hold_image({{}, 0, 4});
  EXPECT_EQ(call({{"action", "read_image"}}).error(), "Clipboard image is empty or invalid");
  clipboard_->hold_image({std::vector<std::uint8_t>(2 * 2 * 4, 200), 2, 2});
  auto image = call({{"action", "read_image"}});
  ASSERT_TRUE(image) << image.error();
  const std::string base64 = (*image->data)["image_base64"];
  EXPECT_EQ((*image->data)["mime"], "image/jpeg");
  // JPEG data starts with the bytes FF D8 FF, which base64 turns into "/9j/".
  EXPECT_TRUE(base64.starts_with("/9j/"));
  EXPECT_EQ(image->output,
            "Clipboard image captured (2x2).\nImage data: [base64 JPEG, " + std::to_string(base64.size()) + " bytes]");
  EXPECT_EQ(image->preview, "2x2 image");
}

TEST_F(ClipboardTool, Detect) {
  auto empty = call({{"action", "detect"}});
  EXPECT_EQ(empty->output, "Content type: empty\nClipboard is empty");
  EXPECT_EQ(empty->preview, "empty");
  clipboard_->hold_text("hello\nworld");
  auto text = call({{"action", "detect"}});
  EXPECT_EQ(text->title, "clipboard: detect");
  // 5 + 1 + 5 = 11 chars in all, but the preview shows the first line alone, where read_text would
  // show both.
  EXPECT_EQ(text->output, "Content type: text\n11 chars (preview: hello)");
  EXPECT_EQ(text->preview, "text");
  clipboard_->hold_image({std::vector<std::uint8_t>(4, 0), 1, 1});
  EXPECT_EQ(call({{"action", "detect"}})->output, "Content type: image\n1x1");
}

TEST_F(ClipboardTool, WriteFilePlacesTheCheckedFile) {
  auto copied = call({{"action", "write_file"}, {"path", "~/report.pdf"}});
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ(copied->output,
            "Copied file object to clipboard: report.pdf. Paste into Finder / WeChat / email to get the file as an "
            "attachment.");
  EXPECT_EQ(copied->preview, "Copied file: report.pdf");
  // The expected folder is made canonical because the temporary directory may itself lie behind a
  // link.
  EXPECT_THAT(clipboard_->files(), ::testing::ElementsAre(fs::canonical(home_) / "report.pdf"));
  EXPECT_EQ(clipboard_->writes().back(), "files 1");
}

TEST_F(ClipboardTool, WriteFileRefusals) {
  EXPECT_EQ(call({{"action", "write_file"}, {"path", "screenshot"}}).error(),
            "clipboard.write_file requires a real file path (got virtual path: screenshot). For text content use "
            "clipboard.write_text; for images use write_image.");
  EXPECT_EQ(call({{"action", "write_file"}, {"path", "~/folder"}}).error(),
            "Not a regular file: ~/folder. clipboard.write_file only supports files (not directories).");
  // The link's target is a regular file that would pass on its own, so it is the link itself that
  // is refused.
  EXPECT_EQ(call({{"action", "write_file"}, {"path", "~/link.pdf"}}).error(),
            "Symlink blocked: ~/link.pdf. Cannot copy a symlink as a file object \u2014 specify the target directly.");
  EXPECT_EQ(call({{"action", "write_file"}, {"path", "~/missing.pdf"}}).error(), "File not found: ~/missing.pdf");
  EXPECT_TRUE(clipboard_->writes().empty());
}

TEST_F(ClipboardTool, FileLockOfAVoiceRun) {
  const std::string locked =
      "File clipboard access is locked for this run: the user's current command did not explicitly request copying or "
      "sending a file object. Do not infer permission from knowledge notes or retry with another path; FAQ "
      "attachments must use respond(mode='reply_bundle') with an opaque attachment_ref.";
  const Value report = {{"action", "write_file"}, {"path", "~/report.pdf"}};
  // The lock opens on what the command asks for, not on a mention of files: this one says not to
  // send the file and stays refused, as does an empty command. The command below that asks to send
  // the report lets it through.
  EXPECT_EQ(call(report, context(true, "不要发送文件")).error(), locked);
  EXPECT_EQ(call(report, context(true)).error(), locked);
  EXPECT_TRUE(call(report, context(true, "把报告发给他")));
  // Without the lock the command is not consulted, so even this wording does not stop the copy.
  EXPECT_TRUE(call(report, context(false, "不要发送文件")));
  // Managed knowledge attachments go through the reply bundle, not here.
  EXPECT_EQ(call({{"action", "write_file"}, {"path", "memory/knowledge/assets/faq.pdf"}}, context(true, "发送这个文件")).error(),
            "Managed FAQ attachments cannot be copied through generic clipboard.write_file. Read the knowledge note "
            "and use respond(mode='reply_bundle') with its opaque attachment_ref.");
}

TEST_F(ClipboardTool, WithoutAClipboardNothingIsWritten) {
  auto run = context();
  run->clipboard = nullptr;
  // A missing clipboard reads as empty, but writes must report a failure, or the user would
  // believe something had been copied.
  EXPECT_EQ(call({{"action", "read_text"}}, run)->preview, "empty");
  EXPECT_EQ(call({{"action", "write_text"}, {"text", "x"}}, run).error(),
            "Failed to write to clipboard: no clipboard in this run");
  EXPECT_EQ(call({{"action", "write_file"}, {"path", "~/report.pdf"}}, run).error(),
            "Attachment clipboard worker is unavailable");
}

}  // namespace
}  // namespace orvane::agent
