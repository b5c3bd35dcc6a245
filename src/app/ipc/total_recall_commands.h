#pragma once
// The Total Recall commands this build answers: the wipe that the history's
// clear runs beside its own, the installed-application catalog with its
// icons, and the data folder.
#include <optional>
#include <string>
#include <vector>

#include "app/ipc/typed_command.h"
#include "total_recall/app_catalog_json.h"

namespace orvane::app::ipc {

Task<void> clear_total_recall_events(CommandCall call);

struct AppIconSourceArgs {
  std::string bundle_path;  // one icon source
  static constexpr auto fields() { return std::tuple{arg_field("bundlePath", &AppIconSourceArgs::bundle_path)}; }
};
struct AppIconSourcesArgs {
  std::vector<std::string> icon_sources;  // candidates, best first
  static constexpr auto fields() { return std::tuple{arg_field("iconSources", &AppIconSourcesArgs::icon_sources)}; }
};

// The applications installed on this desktop, sorted by label.
Task<std::vector<total_recall::AppCatalogEntry>> list_total_recall_installed_apps(CommandCall call);
// A PNG data URL, or null when the source names no icon.
Task<std::optional<std::string>> get_total_recall_app_icon_data_url(CommandCall call, AppIconSourceArgs args);
// The first source's icon that there is; failures count as no icon.
Task<std::optional<std::string>> get_total_recall_app_icon_data_url_from_sources(CommandCall call,
                                                                                AppIconSourcesArgs args);
// Creates the data folder where missing and opens it in the file manager.
Task<void> open_total_recall_dir(CommandCall call);

}  // namespace orvane::app::ipc
