#include "platform_linux/gio_installed_apps.h"

#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>
#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <future>
#include <memory>
#include <variant>

#include "core/read_file.h"
#include "core/system_error.h"
#include "platform/clipboard.h"
#include "platform_linux/clipboard_png.h"

namespace orvane::platform::linux_desktop {

namespace gio_installed_apps {

namespace fs = std::filesystem;

constexpr int kIconSize = 32;  // logical pixels, the catalog's icon size
// A main thread that is busy this long is not waited for any more.
constexpr auto kMainThreadAnswerLimit = std::chrono::seconds(10);

struct ObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, ObjectDeleter>;

// GLib's newly allocated text, as an optional copy.
std::optional<std::string> take_text(char* text) {
  std::optional<std::string> copy;
  if (text != nullptr && *text != '\0') copy = text;
  g_free(text);
  return copy;
}

std::optional<std::string> copy_text(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::string(text);
}

// A file name as text: paths need not be UTF-8, the catalog's texts must be.
std::optional<std::string> path_text(const char* path) {
  if (path == nullptr || *path == '\0' || !g_utf8_validate(path, -1, nullptr)) return std::nullopt;
  return std::string(path);
}

std::string error_text(GError* error, const char* fallback) {
  std::string text = error != nullptr ? error->message : fallback;
  g_clear_error(&error);
  return text;
}

// Programs that start another program named in their arguments: the entry's
// own program is not theirs, and a focus on them says nothing.
bool is_launcher(std::string_view program) {
  constexpr std::array<std::string_view, 9> launchers{"flatpak", "snap", "env", "sh", "bash", "dash", "zsh", "ksh", "fish"};
  const std::string name = fs::path(program).filename().string();
  return std::find(launchers.begin(), launchers.end(), name) != launchers.end();
}

// The program an entry runs, found on PATH and through its links, as the
// process list names a running program.
std::optional<std::string> executable_of(GDesktopAppInfo* info) {
  std::optional<std::string> program = take_text(g_desktop_app_info_get_string(info, "TryExec"));
  if (!program) program = copy_text(g_app_info_get_executable(G_APP_INFO(info)));
  if (!program || is_launcher(*program)) return std::nullopt;
  std::optional<std::string> found = take_text(g_find_program_in_path(program->c_str()));
  if (!found) return std::nullopt;
  std::error_code error;
  const fs::path resolved = fs::canonical(*found, error);
  if (error) return std::nullopt;
  return path_text(resolved.c_str());
}

InstalledAppItem item_of(GDesktopAppInfo* info) {
  GAppInfo* app = G_APP_INFO(info);
  InstalledAppItem item;
  item.label = g_app_info_get_name(app);
  item.app_name = item.label;
  item.executable_path = executable_of(info);
  item.icon_source = take_text(g_desktop_app_info_get_string(info, "Icon"));
  item.source = "desktop_entry";
  item.shortcut_path = path_text(g_desktop_app_info_get_filename(info));
  item.app_user_model_id = copy_text(g_app_info_get_id(app));
  item.package_family_name = take_text(g_desktop_app_info_get_string(info, "X-Flatpak"));
  item.platform = "linux";
  return item;
}

Result<std::string> pixbuf_png(GdkPixbuf* pixbuf) {
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr)) {
    return fail(error_text(error, "PNG encoding failed"));
  }
  std::string png(buffer, size);
  g_free(buffer);
  return png;
}

bool is_webp(std::string_view bytes) { return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP"; }

// GdkPixbuf reads ICO, BMP and JPEG here; WebP has no loader of its own on this desktop.
std::expected<std::string, IconFileError> decoded_png(std::string_view bytes) {
  using Stage = IconFileError::Stage;
  const auto* data = reinterpret_cast<const guchar*>(bytes.data());
  if (is_webp(bytes)) {
    ClipboardImage image;
    int width = 0, height = 0;
    std::uint8_t* rgba = WebPDecodeRGBA(data, bytes.size(), &width, &height);
    if (rgba == nullptr) return std::unexpected(IconFileError{Stage::decode, "invalid WebP image"});
    image.rgba.assign(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
    WebPFree(rgba);
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    auto png = encode_clipboard_png(image);
    if (!png) return std::unexpected(IconFileError{Stage::encode, png.error()});
    return std::move(*png);
  }
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  GError* error = nullptr;
  const bool read = gdk_pixbuf_loader_write(loader.get(), data, bytes.size(), &error);
  const bool closed = gdk_pixbuf_loader_close(loader.get(), read ? &error : nullptr);
  GdkPixbuf* pixbuf = read && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  if (pixbuf == nullptr) return std::unexpected(IconFileError{Stage::decode, error_text(error, "unrecognised image")});
  auto png = pixbuf_png(pixbuf);
  if (!png) return std::unexpected(IconFileError{Stage::encode, png.error()});
  return std::move(*png);
}

// What the theme found: the icon's file, to be decoded off the main thread,
// or, for an icon without one, its picture already encoded.
struct Found {
  std::optional<std::string> file;
  std::optional<std::string> png;
};


// Runs `job` on the main thread and waits for it; a job the main thread
// drops (it is shutting down) finds nothing.
template <class Job>
Result<Found> on_main_thread_waiting(core::runtime::MainThread& main, Job job) {
  if (main.is_current()) return job();
  auto promise = std::make_shared<std::promise<Result<Found>>>();
  auto answer = promise->get_future();
  if (!main.post([promise, job = std::move(job)]() mutable { promise->set_value(job()); })) return Found{};
  if (answer.wait_for(kMainThreadAnswerLimit) != std::future_status::ready) return fail("the main thread did not answer");
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return Found{};
  }
}

Result<std::optional<std::string>> png_of(const Found& found) {
  if (found.png) return found.png;
  if (!found.file) return std::nullopt;
  GError* error = nullptr;
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file_at_size(found.file->c_str(), kIconSize, kIconSize, &error));
  if (!pixbuf) return fail(error_text(error, "unreadable icon"));
  auto png = pixbuf_png(pixbuf.get());
  if (!png) return fail(png.error());
  return std::move(*png);
}

// The theme's 32 px form of `icon`; the file is decoded on the caller's thread.
template <class CurrentTheme>
Result<std::optional<std::string>> themed_png(core::runtime::MainThread& main, CurrentTheme current_theme,
                                              GObjectPtr<GIcon> icon) {
  if (!icon) return std::nullopt;
  auto look_up = [current_theme, icon = std::shared_ptr<GIcon>(icon.release(), ObjectDeleter())]() -> Result<Found> {
    GObjectPtr<GtkIconInfo> info(gtk_icon_theme_lookup_by_gicon(current_theme(), icon.get(), kIconSize,
                                                                 GTK_ICON_LOOKUP_FORCE_SIZE));
    if (!info) return Found{};
    if (const char* file = gtk_icon_info_get_filename(info.get())) return Found{std::string(file), std::nullopt};
    // A built-in icon has no file; its picture is in memory already.
    GError* error = nullptr;
    GObjectPtr<GdkPixbuf> pixbuf(gtk_icon_info_load_icon(info.get(), &error));
    if (!pixbuf) return fail(error_text(error, "unreadable icon"));
    auto png = pixbuf_png(pixbuf.get());
    if (!png) return fail(png.error());
    return Found{std::nullopt, std::move(*png)};
  };
  auto found = on_main_thread_waiting(main, std::move(look_up));
  if (!found) return fail(found.error());
  return png_of(*found);
}

// A desktop id's own icon ("firefox-esr.desktop", or without the suffix), else none.
GObjectPtr<GIcon> desktop_entry_icon(const std::string& id) {
  GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new(id.c_str()));
  if (!info && !id.ends_with(".desktop")) info.reset(g_desktop_app_info_new((id + ".desktop").c_str()));
  if (!info) return nullptr;
  GIcon* icon = g_app_info_get_icon(G_APP_INFO(info.get()));
  return GObjectPtr<GIcon>(icon != nullptr ? G_ICON(g_object_ref(icon)) : nullptr);
}

}  // namespace gio_installed_apps

struct GioInstalledApps::Theme {
  GtkIconTheme* own = nullptr;  // only while no screen is open (tests, early start)
  ~Theme() {
    if (own != nullptr) g_object_unref(own);
  }
  GtkIconTheme* current() {
    if (GdkScreen* screen = gdk_screen_get_default()) return gtk_icon_theme_get_for_screen(screen);
    if (own == nullptr) own = gtk_icon_theme_new();
    return own;
  }
};

GioInstalledApps::GioInstalledApps(core::runtime::MainThread& main_thread)
    : main_thread_(main_thread), theme_(std::make_unique<Theme>()) {}
GioInstalledApps::~GioInstalledApps() = default;

Result<std::vector<InstalledAppItem>> GioInstalledApps::list_installed_apps() {
  using namespace gio_installed_apps;
  std::vector<InstalledAppItem> items;
  GList* all = g_app_info_get_all();
  for (GList* node = all; node != nullptr; node = node->next) {
    auto* app = static_cast<GAppInfo*>(node->data);
    // NoDisplay, Hidden and OnlyShowIn/NotShowIn for another desktop.
    if (!G_IS_DESKTOP_APP_INFO(app) || !g_app_info_should_show(app)) continue;
    items.push_back(item_of(G_DESKTOP_APP_INFO(app)));
  }
  g_list_free_full(all, g_object_unref);
  return items;
}

std::expected<std::string, IconFileError> GioInstalledApps::icon_file_png(const std::filesystem::path& path) {
  auto bytes = core::read_file_bytes(path);
  if (!bytes) return std::unexpected(IconFileError{IconFileError::Stage::decode, core::system_error_text(bytes.error())});
  return gio_installed_apps::decoded_png(*bytes);
}

Result<std::optional<std::string>> GioInstalledApps::named_icon_png(std::string_view name) {
  using namespace gio_installed_apps;
  const std::string text(name);
  GObjectPtr<GIcon> icon = desktop_entry_icon(text);
  if (!icon) icon.reset(g_themed_icon_new(text.c_str()));
  return themed_png(main_thread_, [theme = theme_.get()] { return theme->current(); }, std::move(icon));
}

Result<std::optional<std::string>> GioInstalledApps::file_type_icon_png(const std::filesystem::path& path) {
  using namespace gio_installed_apps;
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_ICON, G_FILE_QUERY_INFO_NONE,
                                               nullptr, nullptr));
  GObjectPtr<GIcon> icon;
  if (info) {
    if (GIcon* own = g_file_info_get_icon(info.get())) icon.reset(G_ICON(g_object_ref(own)));
  } else {
    // A missing file: the icon of the type its name suggests.
    char* type = g_content_type_guess(path.c_str(), nullptr, 0, nullptr);
    icon.reset(g_content_type_get_icon(type));
    g_free(type);
  }
  return themed_png(main_thread_, [theme = theme_.get()] { return theme->current(); }, std::move(icon));
}

}  // namespace orvane::platform::linux_desktop
