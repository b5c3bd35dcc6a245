#pragma once
// The applications installed for this user and their icons, as the desktop
// describes them. Every call blocks (file reads, decoding): run it on the
// blocking pool. A form that must touch the GUI toolkit's main thread hops
// there itself and waits.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::platform {

// One raw catalog record: what one source knows of one application, before
// it is cleaned, merged and sorted. Texts are UTF-8 and untrimmed; an empty
// optional is unknown.
struct InstalledAppItem {
  std::string label;
  std::optional<std::string> app_name;
  std::optional<std::string> executable_path;
  std::optional<std::string> executable_basename;
  std::optional<std::string> icon_source;  // a path, a path with ",<index>", an icon theme name
  std::optional<std::string> source;       // which enumeration found it
  std::optional<std::string> launch_kind;
  std::optional<std::string> shortcut_path;  // the launcher file (a .desktop entry here)
  std::optional<std::string> app_user_model_id;  // the desktop id here
  std::optional<std::string> package_family_name;  // the Flatpak id here
  std::optional<std::string> package_full_name;
  std::optional<std::string> install_location;
  std::string platform;  // "linux", "windows": decides the order of its icon sources
};

// Why an image file gave no PNG.
struct IconFileError {
  enum class Stage { decode, encode } stage;
  std::string text;  // the image library's own
};

class InstalledApps {
 public:
  virtual ~InstalledApps() = default;

  // The applications the desktop would show in its menus. The error is the
  // system's text.
  virtual Result<std::vector<InstalledAppItem>> list_installed_apps() = 0;

  // The image file decoded (its format read from its content) and encoded as PNG.
  virtual std::expected<std::string, IconFileError> icon_file_png(const std::filesystem::path& path) = 0;

  // The 32 px icon a name stands for, as PNG: a desktop id's Icon, else an
  // icon theme name. None when neither finds one.
  virtual Result<std::optional<std::string>> named_icon_png(std::string_view name) = 0;

  // The icon of a path's content type, as PNG: an existing file's own, a
  // missing one's as guessed from its name. None when the theme has none.
  virtual Result<std::optional<std::string>> file_type_icon_png(const std::filesystem::path& path) = 0;
};

}  // namespace orvane::platform
