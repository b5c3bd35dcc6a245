#include "config/ai/custom_app_matching.h"

#include <optional>
#include <string>

#include "core/text.h"

namespace orvane::config {
namespace {

constexpr std::string_view custom_entry_prefix = "custom:";

// A member that takes part in matching: trimmed, lower-cased and not empty.
std::optional<std::string> match_text(const std::optional<std::string>& member) {
  if (!member) return std::nullopt;
  std::string text = core::unicode_lower(core::trim_white_space(*member));
  if (text.empty()) return std::nullopt;
  return text;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::string_view file_name_of(std::string_view path) {
  const auto last = path.find_last_of("/\\");
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

// The path is the folder itself or lies below it.
bool lies_in(std::string_view path, std::string_view location) {
  while (!location.empty() && is_separator(location.back())) location.remove_suffix(1);
  if (location.empty() || !path.starts_with(location)) return false;
  return path.size() == location.size() || is_separator(path[location.size()]);
}

}  // namespace

const MemoryLearningCustomApp* custom_app_for_entry(std::string_view enabled_app_entry,
                                                    std::span<const MemoryLearningCustomApp> custom_apps) {
  if (!enabled_app_entry.starts_with(custom_entry_prefix)) return nullptr;
  const std::string_view id = enabled_app_entry.substr(custom_entry_prefix.size());
  for (const auto& app : custom_apps) {
    if (app.id == id) return &app;
  }
  return nullptr;
}

bool custom_app_matches(const MemoryLearningCustomApp& app, const ForegroundApp& foreground) {
  const std::string bundle = core::unicode_lower(foreground.bundle_id);
  const std::string exe = core::unicode_lower(foreground.executable_path);
  const std::string name = core::unicode_lower(foreground.name);

  if (!bundle.empty()) {
    if (const auto bundle_id = match_text(app.bundle_id); bundle_id && *bundle_id == bundle) return true;
  }
  if (!exe.empty()) {
    if (const auto path = match_text(app.executable_path); path && *path == exe) return true;
    if (const auto basename = match_text(app.executable_basename); basename && *basename == file_name_of(exe)) {
      return true;
    }
    const std::string_view trimmed_exe = core::trim_white_space(exe);
    if (const auto location = match_text(app.install_location); location && lies_in(trimmed_exe, *location)) {
      return true;
    }
    if (const auto full_name = match_text(app.package_full_name); full_name && exe.contains(*full_name)) return true;
    if (const auto family = match_text(app.package_family_name); family && exe.contains(*family)) return true;
  }
  if (!name.empty()) {
    if (const auto app_name = match_text(app.app_name); app_name && *app_name == name) return true;
  }
  return false;
}

}  // namespace orvane::config
