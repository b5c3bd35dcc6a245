#include "total_recall/app_icon.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "core/base64.h"
#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"

namespace orvane::total_recall {

namespace app_icon_sources {

namespace fs = std::filesystem;

constexpr std::string_view kShellAppsPrefix = "shell:AppsFolder\\";

std::optional<std::int32_t> signed_decimal(std::string_view text) {
  // from_chars takes a '-' but no '+'.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string without_outer_quotes(std::string_view text) {
  while (text.starts_with('"')) text.remove_prefix(1);
  while (text.ends_with('"')) text.remove_suffix(1);
  return std::string(text);
}

std::string data_url(std::string_view png) { return "data:image/png;base64," + core::base64_encode(png); }

// The file's extension, lower-cased ASCII, without its dot.
std::string extension_of(const std::string& path) {
  const std::string extension = fs::path(path).extension().string();
  return core::ascii_lower(extension.empty() ? extension : extension.substr(1));
}

// An image file that exists is the answer, whatever it holds.
std::optional<Result<std::optional<std::string>>> image_file_icon(const std::string& path,
                                                                  platform::InstalledApps& desktop) {
  const std::string extension = extension_of(path);
  constexpr std::string_view decoded[] = {"ico", "bmp", "jpg", "jpeg", "webp"};
  const bool png = extension == "png";
  if (!png && std::find(std::begin(decoded), std::end(decoded), extension) == std::end(decoded)) return std::nullopt;
  std::error_code error;
  if (!fs::exists(fs::status(path, error))) return std::nullopt;
  if (png) {
    auto bytes = core::read_file_bytes(path);
    if (!bytes) return fail("Failed to read app icon file: " + core::system_error_text(bytes.error()));
    return data_url(*bytes);
  }
  auto converted = desktop.icon_file_png(path);
  if (!converted) {
    const bool decoding = converted.error().stage == platform::IconFileError::Stage::decode;
    return fail((decoding ? "Failed to decode app icon file: " : "Failed to encode app icon file as PNG: ") +
                converted.error().text);
  }
  return data_url(*converted);
}

Result<std::optional<std::string>> as_data_url(Result<std::optional<std::string>> png) {
  if (!png) return fail(png.error());
  if (!*png) return std::nullopt;
  return data_url(**png);
}

}  // namespace app_icon_sources

IconLocation parse_icon_location(std::string_view text) {
  using namespace app_icon_sources;
  IconLocation location;
  if (text.starts_with('"')) {
    const std::size_t closing = text.find('"', 1);
    if (closing == std::string_view::npos) {
      location.path = without_outer_quotes(text);
    } else {
      location.path = std::string(text.substr(1, closing - 1));
      const std::string_view rest = core::trim_white_space(text.substr(closing + 1));
      if (rest.starts_with(',')) location.index = signed_decimal(core::trim_white_space(rest.substr(1))).value_or(0);
    }
  } else {
    location.path = std::string(text);
    if (const std::size_t comma = text.rfind(','); comma != std::string_view::npos) {
      const auto index = signed_decimal(core::trim_white_space(text.substr(comma + 1)));
      const std::string_view before = core::trim_white_space(text.substr(0, comma));
      if (index && !before.empty()) location = {std::string(before), *index};
    }
  }
  location.path = without_outer_quotes(core::trim_white_space(location.path));
  return location;
}

std::string expand_percent_env_vars(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t open = text.find('%');
    const std::size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
    if (close == std::string_view::npos) {
      out += text;
      break;
    }
    out += text.substr(0, open);
    const std::string name(text.substr(open + 1, close - open - 1));
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value && core::checked_utf8(value)) out += value;
    else out += text.substr(open, close - open + 1);
    text.remove_prefix(close + 1);
  }
  return out;
}

Result<std::optional<std::string>> app_icon_data_url(std::string_view source, platform::InstalledApps& desktop) {
  using namespace app_icon_sources;
  const std::string_view trimmed = core::trim_white_space(source);
  if (trimmed.empty()) return std::nullopt;
  // The Shell's name of an application is its desktop id here.
  if (core::starts_with_ignoring_ascii_case(trimmed, kShellAppsPrefix)) {
    const std::string_view id = core::trim_white_space(trimmed.substr(kShellAppsPrefix.size()));
    if (id.empty()) return std::nullopt;
    return as_data_url(desktop.named_icon_png(id));
  }
  const std::string path = expand_percent_env_vars(parse_icon_location(trimmed).path);
  if (path.empty()) return std::nullopt;
  if (auto image = image_file_icon(path, desktop)) return std::move(*image);
  // A bare name is a desktop id or a theme's icon; a path shows what kind of file it is.
  if (path.find('/') == std::string::npos) return as_data_url(desktop.named_icon_png(path));
  return as_data_url(desktop.file_type_icon_png(path));
}

std::optional<std::string> first_app_icon_data_url(const std::vector<std::string>& sources,
                                                   platform::InstalledApps& desktop) {
  for (const std::string& source : sources) {
    auto icon = app_icon_data_url(source, desktop);
    if (icon && *icon) return std::move(*icon);
  }
  return std::nullopt;
}

}  // namespace orvane::total_recall
