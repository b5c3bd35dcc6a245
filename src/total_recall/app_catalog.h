#pragma once
// The installed-application catalog of the Total Recall settings' picker:
// raw records from the desktop (or the JSON a listing script printed) are
// cleaned, de-duplicated by id, merged by label and sorted. Pure functions.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/installed_apps.h"

namespace orvane::total_recall {

// The raw record; the desktop's listing and the script's JSON fill the same fields.
using WindowsAppCatalogItem = platform::InstalledAppItem;

// One catalog entry as the front end gets it. Every field but `id` and
// `label` is optional and left out of the JSON when absent.
struct AppCatalogEntry {
  std::string id;
  std::string label;
  std::optional<std::string> app_name;
  std::optional<std::string> bundle_id;
  std::optional<std::string> executable_path;
  std::optional<std::string> executable_basename;
  std::optional<std::string> platform;
  std::optional<std::string> bundle_path;
  std::optional<std::string> icon_data_url;
  std::optional<std::string> icon_source;
  std::optional<std::vector<std::string>> icon_sources;  // candidates, best first
  std::optional<std::string> source;
  std::optional<std::string> launch_kind;
  std::optional<std::string> shortcut_path;
  std::optional<std::string> app_user_model_id;
  std::optional<std::string> package_family_name;
  std::optional<std::string> package_full_name;
  std::optional<std::string> install_location;
  bool operator==(const AppCatalogEntry&) const = default;
};

// The records of a listing's output: nothing printed is none, an array its
// elements, a bare object one record, any other value none. Elements that do
// not read as records are skipped; the records get the platform "windows".
Result<std::vector<WindowsAppCatalogItem>> read_windows_app_catalog_output(std::string_view output);

// The catalog of raw records in listing order: entries with a blank label or
// id, uninstall entries without a program, and later entries with an id
// already seen are dropped; entries with one label (ignoring case) merge
// into the better one; icon sources are filled; sorted by label ignoring case.
std::vector<AppCatalogEntry> build_app_catalog(const std::vector<WindowsAppCatalogItem>& items);

// The id an identity (a path, an application id, a label) gives: lower-case
// ASCII letters, digits, '-', '.' and '_' kept, every other character one '-',
// '-' trimmed at both ends.
std::string catalog_item_id(std::string_view identity);

}  // namespace orvane::total_recall
