#include "platform_linux/xdg_opener.h"

#include <gio/gio.h>

#include <fmt/format.h>

#include "platform/command_access.h"
#include "platform_linux/spawn_program.h"

namespace orvane::platform::linux_desktop {

Result<void> XdgOpener::launch(const std::string& target) {
  // Targets are URLs or absolute paths; one that begins with "-" would read as an option.
  if (target.starts_with('-')) return fail(fmt::format("refusing to open {}", target));
  // An argument vector, never a shell: the target cannot become a command.
  auto started = spawn_program({launcher_, target});
  if (!started) return fail(fmt::format("failed to run {}: {}", launcher_, started.error()));
  reap_when_done(*started);
  return {};
}

Result<void> XdgOpener::open_url(std::string_view url) {
  if (auto scope = check_opener_url_scope(url); !scope) return scope;
  return launch(std::string(url));
}

Result<void> XdgOpener::open_path(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return fail(fmt::format("path does not exist: {}", path.string()));
  return launch(std::filesystem::absolute(path).string());
}

Result<void> XdgOpener::reveal(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return fail(fmt::format("path does not exist: {}", path.string()));
  const std::filesystem::path absolute = std::filesystem::absolute(path);

  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus != nullptr) {
    gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr);
    const gchar* uris[] = {uri, nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 3000, nullptr,
        nullptr);
    g_free(uri);
    g_object_unref(bus);
    if (reply != nullptr) {
      g_variant_unref(reply);
      return {};
    }
  }
  // No file manager on the bus: open the folder that holds the item.
  return launch(absolute.parent_path().string());
}

}  // namespace orvane::platform::linux_desktop
