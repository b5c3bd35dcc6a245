// Icons through the desktop: image files as stored or converted to PNG, the
// icon theme's pictures for names and desktop ids at 32 px, and a file
// type's icon for a path that is no image.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <webp/encode.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "core/base64.h"
#include "platform_fake/immediate_main_thread.h"
#include "platform_linux/glib_main_thread.h"
#include "platform_linux/gio_installed_apps.h"
#include "support/files.h"
#include "total_recall/app_icon.h"
#include "total_recall/desktop/desktop_environment.h"

namespace orvane::total_recall {
namespace {

namespace fs = std::filesystem;

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

GdkPixbuf* solid_pixbuf(Size size) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size.width, size.height);
  gdk_pixbuf_fill(pixbuf, 0x3366ccffu);
  return pixbuf;
}

class DesktopIcons : public ::testing::Test {
 protected:
  Result<std::optional<std::string>> icon(const std::string& source) { return app_icon_data_url(source, desktop); }

  // The PNG of a data URL, decoded: its size, or none when it is no PNG.
  static std::optional<Size> png_size(const Result<std::optional<std::string>>& url) {
    constexpr std::string_view prefix = "data:image/png;base64,";
    if (!url || !*url || !(*url)->starts_with(prefix)) return std::nullopt;
    auto bytes = core::base64_decode(std::string_view(**url).substr(prefix.size()));
    if (!bytes || bytes->size() < 8 || std::string_view(reinterpret_cast<const char*>(bytes->data()), 8) != "\x89PNG\r\n\x1a\n")
      return std::nullopt;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    const bool read = gdk_pixbuf_loader_write(loader, bytes->data(), bytes->size(), nullptr) &&
                      gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    std::optional<Size> size;
    if (pixbuf) size = Size{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)};
    if (!read) gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return size;
  }

  fs::path scratch(const std::string& name) const { return test::desktop_environment->scratch / name; }

  fs::path save_image(const std::string& name, const char* type, Size size) {
    const fs::path path = scratch(name);
    GdkPixbuf* pixbuf = solid_pixbuf(size);
    EXPECT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), type, nullptr, nullptr)) << type;
    g_object_unref(pixbuf);
    return path;
  }

  fs::path save_webp(const std::string& name, Size size) {
    GdkPixbuf* pixbuf = solid_pixbuf(size);
    std::uint8_t* encoded = nullptr;
    const std::size_t length = WebPEncodeLosslessRGBA(gdk_pixbuf_read_pixels(pixbuf), size.width, size.height,
                                                      gdk_pixbuf_get_rowstride(pixbuf), &encoded);
    const fs::path path = scratch(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(encoded), static_cast<std::streamsize>(length));
    WebPFree(encoded);
    g_object_unref(pixbuf);
    return path;
  }

  platform::fake::ImmediateMainThread main;
  platform::linux_desktop::GioInstalledApps desktop{main};
};

TEST_F(DesktopIcons, APngIsPassedOnByteForByte) {
  const fs::path png = test::fixture_path("total_recall/desktop_data/icons/hicolor/48x48/apps/orvane-fixture-icon.png");
  EXPECT_EQ(icon(png.string()), "data:image/png;base64," + core::base64_encode(test::read_file(png)));
}

TEST_F(DesktopIcons, OtherImageFilesBecomePngsOfTheirOwnSize) {
  struct Case {
    fs::path file;
    Size size;
  };
  const Case cases[] = {
      {save_image("app.ico", "ico", {16, 16}), {16, 16}},
      {save_image("app.bmp", "bmp", {20, 12}), {20, 12}},
      {save_image("app.JPG", "jpeg", {20, 12}), {20, 12}},
      {save_image("photo.jpeg", "jpeg", {9, 30}), {9, 30}},
      {save_webp("app.webp", {20, 12}), {20, 12}},
  };
  for (const Case& c : cases) {
    auto url = icon(c.file.string());
    ASSERT_TRUE(url) << c.file << ": " << url.error();
    EXPECT_EQ(png_size(url), c.size) << c.file;
  }
}

TEST_F(DesktopIcons, AnImageFileThatDoesNotDecodeFails) {
  const fs::path broken = scratch("broken.ico");
  std::ofstream(broken) << "not an icon";
  auto url = icon(broken.string());
  ASSERT_FALSE(url);
  EXPECT_TRUE(url.error().starts_with("Failed to decode app icon file: ")) << url.error();
}

TEST_F(DesktopIcons, NamesAndDesktopIdsComeFromTheIconThemeAt32Pixels) {
  for (const char* source : {"orvane-fixture-icon", "orvane-fixture-editor.desktop", "orvane-fixture-editor",
                             "shell:AppsFolder\\orvane-fixture-editor.desktop"}) {
    auto url = icon(source);
    ASSERT_TRUE(url) << source << ": " << url.error();
    EXPECT_EQ(png_size(url), (Size{32, 32})) << source;
  }
  EXPECT_EQ(icon("orvane-no-such-icon"), std::nullopt);
}

TEST_F(DesktopIcons, AMissingPngFallsThroughToItsTypesIcon) {
  auto url = icon(scratch("missing.png").string());
  ASSERT_TRUE(url) << url.error();
  EXPECT_TRUE(png_size(url)) << url->value_or("no icon");
  auto program = icon("/bin/sh");
  ASSERT_TRUE(program) << program.error();
  EXPECT_TRUE(png_size(program)) << program->value_or("no icon");
}

// As on the desktop: the look-up is queued to a GLib main thread that serves
// its loop, from a thread of its own; a main thread that has closed finds none.
TEST(DesktopIconsOnTheMainThread, AWorkerWaitsForTheLookUpWhileTheMainThreadServesIt) {
  using namespace std::chrono_literals;
  GMainContext* context = g_main_context_new();
  {
    platform::linux_desktop::GlibMainThread main(context);
    platform::linux_desktop::GioInstalledApps desktop(main);
    Result<std::optional<std::string>> url = std::nullopt;
    std::atomic<bool> done = false;
    std::thread worker([&] {
      url = app_icon_data_url("orvane-fixture-icon", desktop);
      done = true;
    });
    EXPECT_TRUE(main.run_until([&] { return done.load(); }, 30s));
    worker.join();
    ASSERT_TRUE(url) << url.error();
    EXPECT_TRUE(url->has_value());

    main.close();
    std::thread late([&] { url = app_icon_data_url("orvane-fixture-icon", desktop); });
    late.join();
    EXPECT_EQ(url, std::nullopt);
  }
  g_main_context_unref(context);
}

}  // namespace
}  // namespace orvane::total_recall
