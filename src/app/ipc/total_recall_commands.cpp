#include "app/ipc/total_recall_commands.h"

#include "app/log_target.h"
#include "app/total_recall/total_recall_system.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "log/log.h"
#include "total_recall/app_catalog.h"
#include "total_recall/app_icon.h"
#include "total_recall/store_root.h"

namespace orvane::app::ipc {

// Deleting a store of screenshots can take a while, so it runs on the
// blocking pool rather than on the main thread. Automatic learning then
// forgets the segments of the events that are gone.
Task<void> clear_total_recall_events(CommandCall call) {
  auto job = []() -> Result<void> {
    auto config_dir = core::app_config_dir();
    if (!config_dir) return fail(config_dir.error());
    if (auto removed = total_recall::remove_total_recall_root(total_recall::total_recall_root(*config_dir)); !removed)
      return fail(removed.error());
    return {};
  };
  auto cleared = co_await core::runtime::spawn_blocking(std::move(job));
  if (!cleared) co_return cleared;
  if (auto system = call.app().states.total_recall.get()) system->reset_learning_segments();
  co_return cleared;
}

namespace total_recall_catalog_commands {

// Runs a blocking job; a job that throws is reported under `join_failed`.
template <class Job>
auto joined(Job job, const char* join_failed) -> boost::asio::awaitable<std::invoke_result_t<Job&>> {
  try {
    co_return co_await core::runtime::spawn_blocking(std::move(job));
  } catch (const std::exception& failure) {
    co_return fail(std::string(join_failed) + failure.what());
  }
}

}  // namespace total_recall_catalog_commands

// Nothing is cached: the desktop's entries change as packages come and go.
Task<std::vector<total_recall::AppCatalogEntry>> list_total_recall_installed_apps(CommandCall call) {
  auto job = [&desktop = call.app().installed_apps]() -> Result<std::vector<total_recall::AppCatalogEntry>> {
    auto items = desktop.list_installed_apps();
    if (!items) return fail("Failed to list installed apps: " + items.error());
    return total_recall::build_app_catalog(*items);
  };
  co_return co_await total_recall_catalog_commands::joined(std::move(job), "Failed to join app catalog task: ");
}

Task<std::optional<std::string>> get_total_recall_app_icon_data_url(CommandCall call, AppIconSourceArgs args) {
  auto job = [&desktop = call.app().installed_apps, source = std::move(args.bundle_path)] {
    return total_recall::app_icon_data_url(source, desktop);
  };
  co_return co_await total_recall_catalog_commands::joined(std::move(job), "Failed to join app icon task: ");
}

Task<std::optional<std::string>> get_total_recall_app_icon_data_url_from_sources(CommandCall call,
                                                                                AppIconSourcesArgs args) {
  auto job = [&desktop = call.app().installed_apps,
              sources = std::move(args.icon_sources)]() -> Result<std::optional<std::string>> {
    return total_recall::first_app_icon_data_url(sources, desktop);
  };
  co_return co_await total_recall_catalog_commands::joined(std::move(job), "Failed to join app icon task: ");
}

// The file manager is started by the opener with an argument vector, never
// through a shell, and is not waited for.
Task<void> open_total_recall_dir(CommandCall call) {
  auto open = [&opener = call.app().opener]() -> Result<void> {
    auto config_dir = core::app_config_dir();
    if (!config_dir) return fail(config_dir.error());
    auto root = total_recall::ensure_total_recall_dirs(*config_dir);
    if (!root) return fail(root.error());
    log::info(kLogTarget, "Opening Total Recall directory: {}", core::debug_quoted(root->string()));
    if (auto opened = opener.open_path(*root); !opened) return fail("Failed to open Total Recall directory: " + opened.error());
    return {};
  };
  co_return co_await core::runtime::spawn_blocking(std::move(open));
}

}  // namespace orvane::app::ipc
