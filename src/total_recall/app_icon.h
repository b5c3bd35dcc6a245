#pragma once
// An application's icon, from one icon source of a catalog entry, as a PNG
// data URL. Blocking (file reads, decoding): run it on the blocking pool.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/installed_apps.h"

namespace orvane::total_recall {

struct IconLocation {
  std::string path;
  std::int32_t index = 0;
  bool operator==(const IconLocation&) const = default;
};

// `"C:\App\app.exe",-101`, `C:\App\app.exe,3` or a bare path: the path and
// the icon index (0 where none is readable).
IconLocation parse_icon_location(std::string_view text);

// %NAME% replaced by the environment variable's value; a reference to a
// variable that is not set, and a lone '%', stay as written.
std::string expand_percent_env_vars(std::string_view text);

// "data:image/png;base64,..." for a source (an image file, a desktop id or
// icon theme name, "shell:AppsFolder\<desktop id>", any other path); none
// when it names no icon, blank included. The errors are an image file's.
Result<std::optional<std::string>> app_icon_data_url(std::string_view source, platform::InstalledApps& desktop);

// The first data URL the sources give, in order; failures are skipped.
std::optional<std::string> first_app_icon_data_url(const std::vector<std::string>& sources,
                                                   platform::InstalledApps& desktop);

}  // namespace orvane::total_recall
