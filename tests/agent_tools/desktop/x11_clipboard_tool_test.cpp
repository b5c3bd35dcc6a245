// The clipboard tool on the real X clipboard, with xclip as the other
// program: text and PNG images both ways, file objects in the file
// managers' formats, the refusal of a file swapped before the paste, the
// descriptors a bundle holds, and a clipboard manager keeping the file
// after the clipboard's owner has gone.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "agent_tools/clipboard.h"
#include "agent_tools/tool_registry.h"
#include "core/base64.h"
#include "core/runtime/runtime.h"
#include "platform_linux/x11_clipboard.h"
#include "support/child_process.h"
#include "support/desktop/x_clipboard_manager.h"
#include "support/runtime_options.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;
using json::Value;
using platform::linux_desktop::X11Clipboard;

// 2 x 2 pixels of four colours, opaque.
const std::vector<std::uint8_t> kPixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255};

// The pixbuf borrows the pixels of `rgba` instead of copying them, and no destroy function is
// given, so `rgba` must outlive it; it is released before the return. The row length of width * 4
// means rows packed without padding: 8 bytes for a row of two pixels.
std::string png_of(const std::vector<std::uint8_t>& rgba, int width, int height) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(const_cast<guchar*>(rgba.data()), GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4,
                                               nullptr, nullptr);
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
  // PNG data contains zero bytes, so the string is built with its size and not as a C string. GLib
  // allocated the buffer, hence g_free.
  std::string png(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return png;
}

// Undoes png_of, ending in RGBA whatever the decoder chose. Data that yields no pixbuf gives an
// empty vector, so a comparison with kPixels fails instead of crashing.
std::vector<std::uint8_t> rgba_of_png(const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
  gdk_pixbuf_loader_close(loader, nullptr);
  // The loader keeps ownership of this pixbuf: the pixels are copied out before the loader is
  // released, and the pixbuf itself is not unreferenced.
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  std::vector<std::uint8_t> rgba;
  if (pixbuf != nullptr) {
    const int n = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y) {
      for (int x = 0; x < gdk_pixbuf_get_width(pixbuf); ++x) {
        // Rows may be padded, so the step between rows is the rowstride and not width * n: with 3
        // channels a row of two pixels uses 6 bytes, but the next may start at byte 8.
        const guchar* p = pixels + y * stride + x * n;
        // An image decoded without alpha counts as opaque.
        rgba.insert(rgba.end(), {p[0], p[1], p[2], n == 4 ? p[3] : guchar{255}});
      }
    }
  }
  g_object_unref(loader);
  return rgba;
}

// Asks the clipboard's present owner for one format. A refused or absent target shows as a
// non-zero exit code, which the swap test relies on.
test::ChildResult xclip_out(const std::string& target) {
  return test::run_child({"/usr/bin/xclip", "-selection", "clipboard", "-t", target, "-o"});
}

// How many of the process's descriptors are open on `file`.
std::size_t descriptors_on(const fs::path& file) {
  std::size_t count = 0;
  // Each entry here is a link to what the descriptor has open. A link that can't be read gives an
  // empty path, which matches nothing. `file` must exist, as fs::canonical throws otherwise, and a
  // descriptor left on a replaced file isn't counted under the new one.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) == fs::canonical(file)) ++count;
  }
  return count;
}

class X11ClipboardTool : public ::testing::Test {
 protected:
  X11ClipboardTool() {
    ::setenv("HOME", home_.string().c_str(), 1);
    fs::create_directories(home_);
    // The space in this name is what makes percent-encoding visible in the file URI test.
    std::ofstream(home_ / "report one.pdf") << "%PDF-1.4 first";
    std::ofstream(home_ / "second.txt") << "second";
    registry_.set_log_enabled(false);
    registry_.register_agent_tool(make_clipboard_tool());
  }
  ~X11ClipboardTool() override {
    if (saved_home_) ::setenv("HOME", saved_home_->c_str(), 1);
  }
  std::shared_ptr<X11Clipboard> open_clipboard() {
    auto opened = X11Clipboard::open();
    // A helper that returns a value can't use ASSERT, so a failure is recorded here and null
    // returned; each test then stops on its own ASSERT_TRUE.
    EXPECT_TRUE(opened.has_value()) << opened.error();
    return opened ? std::shared_ptr<X11Clipboard>(std::move(*opened)) : nullptr;
  }
  // Every call gets a fresh context but shares the clipboard, so what one call put there is still
  // owned when the next runs. Blocks until the tool's task has ended.
  ToolOutcome call(const std::shared_ptr<X11Clipboard>& clipboard, Value arguments) {
    auto run = std::make_shared<ToolContext>();
    run->data_dir = dir_ / "Orvane";
    run->clipboard = clipboard;
    return runtime_.spawn(registry_.execute_registered_tool("clipboard", std::move(arguments), std::move(run))).join().value();
  }
  // The name is added without percent-encoding, so this suits only names that need none, such as
  // "second.txt".
  std::string uri_of(const std::string& name) {
    return "file://" + (fs::canonical(home_) / name).string();
  }
  // Read by the member initialiser, which runs before the constructor's body replaces HOME; set in
  // the body after setenv, it would save the test's own folder.
  std::optional<std::string> saved_home_ = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
  test::TempDir dir_;
  // Must stay declared after dir_, from which it is built.
  fs::path home_ = dir_ / "home";
  core::runtime::Runtime runtime_{test::two_workers()};
  ToolRegistry registry_;
};

TEST_F(X11ClipboardTool, TextReachesAnotherProgram) {
  auto clipboard = open_clipboard();
  ASSERT_TRUE(clipboard);
  ASSERT_TRUE(call(clipboard, {{"action", "write_text"}, {"text", "你好, clipboard"}}));
  // X hands the text over only when asked, so `clipboard` has to be alive while xclip runs.
  EXPECT_EQ(test::run_child({"/usr/bin/xclip", "-selection", "clipboard", "-o"}).out, "你好, clipboard");
}

TEST_F(X11ClipboardTool, ImagesGoBothWaysAsPng) {
  auto clipboard = open_clipboard();
  ASSERT_TRUE(clipboard);
  auto written = call(clipboard, {{"action", "write_image"}, {"image", core::base64_encode(png_of(kPixels, 2, 2))}});
  ASSERT_TRUE(written) << written.error();
  const auto pasted = xclip_out("image/png");
  ASSERT_EQ(pasted.exit_code, 0) << pasted.err;
  // Pixels are compared, not PNG bytes: two encoders may pack the same image differently, but PNG
  // loses nothing.
  EXPECT_EQ(rgba_of_png(pasted.out), kPixels);

  // Another program's PNG, read back as pixels and handed to the model as JPEG.
  const fs::path file = dir_ / "theirs.png";
  std::ofstream(file, std::ios::binary) << png_of(kPixels, 2, 2);
  // xclip stays in the background to serve the image. The redirections keep it from holding the
  // child's output open after the shell has ended.
  ASSERT_EQ(test::run_child({"/bin/sh", "-c", "xclip -selection clipboard -t image/png -i '" + file.string() +
                                              "' </dev/null >/dev/null 2>&1"}).exit_code, 0);
  // Starts as an error so that the loop reads at least once. 100 attempts with 50 ms pauses give
  // xclip about five seconds.
  Result<platform::ClipboardImage> theirs = fail("not read");
  for (int attempt = 0; attempt < 100 && !(theirs && theirs->width == 2); ++attempt) {  // until xclip owns it
    theirs = clipboard->read_image();
    if (!theirs || theirs->rgba != kPixels) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(theirs) << theirs.error();
  EXPECT_EQ(theirs->rgba, kPixels);
  auto read = call(clipboard, {{"action", "read_image"}});
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->preview, "2x2 image");
  // JPEG is lossy, so the pixels are not compared on this side.
  EXPECT_EQ((*read->data)["mime"], "image/jpeg");
}

TEST_F(X11ClipboardTool, FileObjectsInTheFileManagersFormats) {
  auto clipboard = open_clipboard();
  ASSERT_TRUE(clipboard);
  auto copied = call(clipboard, {{"action", "write_file"}, {"path", "~/report one.pdf"}});
  ASSERT_TRUE(copied) << copied.error();
  // The two URI formats carry %20, while the plain text format below gives the path with its real
  // space.
  const std::string uri = "file://" + (fs::canonical(home_) / "report%20one.pdf").string();
  EXPECT_EQ(xclip_out("text/uri-list").out, uri + "\r\n");
  EXPECT_EQ(xclip_out("x-special/gnome-copied-files").out, "copy\n" + uri);
  EXPECT_EQ(xclip_out("UTF8_STRING").out, (fs::canonical(home_) / "report one.pdf").string());
}

TEST_F(X11ClipboardTool, FileSwappedBeforeThePasteIsNotGivenOut) {
  auto clipboard = open_clipboard();
  ASSERT_TRUE(clipboard);
  ASSERT_TRUE(call(clipboard, {{"action", "write_file"}, {"path", "~/second.txt"}}));
  // A paste before the swap succeeds, so the refusal below comes from the swap and not from the
  // setup.
  ASSERT_EQ(xclip_out("text/uri-list").exit_code, 0);
  // Same name, same size, another file (a new inode).
  std::ofstream(home_ / "replacement.txt") << "SECOND";
  // The stream above was a temporary, closed at the end of its statement, so the six bytes are on
  // disk before the rename puts them under the old name.
  fs::rename(home_ / "replacement.txt", home_ / "second.txt");
  const auto refused = xclip_out("text/uri-list");
  EXPECT_NE(refused.exit_code, 0);
  EXPECT_EQ(refused.out, "");
}

TEST_F(X11ClipboardTool, ANewerBundleClosesTheOlderOnesDescriptor) {
  auto clipboard = open_clipboard();
  ASSERT_TRUE(clipboard);
  const fs::path first = home_ / "second.txt", second = home_ / "report one.pdf";
  ASSERT_TRUE(call(clipboard, {{"action", "write_file"}, {"path", "~/second.txt"}}));
  // While its bundle is on the clipboard, the file is held open by exactly one descriptor.
  EXPECT_EQ(descriptors_on(first), 1u);
  ASSERT_TRUE(call(clipboard, {{"action", "write_file"}, {"path", "~/report one.pdf"}}));
  EXPECT_EQ(descriptors_on(first), 0u);
  EXPECT_EQ(descriptors_on(second), 1u);
  // Plain text replaces the bundle as well, so that descriptor has to go too.
  ASSERT_TRUE(call(clipboard, {{"action", "write_text"}, {"text", "plain"}}));
  EXPECT_EQ(descriptors_on(second), 0u);
}

TEST_F(X11ClipboardTool, ClipboardManagerKeepsTheFileAfterTheOwnerLeaves) {
  // Declared outside the block below so that it is running before the copy and outlives the
  // clipboard's owner.
  test::XClipboardManager manager;
  ASSERT_TRUE(manager.ready());
  {
    auto clipboard = open_clipboard();
    ASSERT_TRUE(clipboard);
    ASSERT_TRUE(call(clipboard, {{"action", "write_file"}, {"path", "~/second.txt"}}));
  }  // the application exits
  // The save happens in the manager's own time, hence a wait of up to five seconds instead of an
  // immediate check.
  EXPECT_TRUE(manager.wait_for_saves(1, std::chrono::seconds(5))) << manager.saves();
  // The owner is gone by now, so this answer can come only from what the manager saved.
  EXPECT_EQ(xclip_out("text/uri-list").out, uri_of("second.txt") + "\r\n");
}

}  // namespace
}  // namespace orvane::agent
