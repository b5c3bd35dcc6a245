#include "app/ipc/update_commands.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "app/log_target.h"
#include "app/shell/edition_info.h"
#include "app/startup/managed_startup_states.h"
#include "core/events.h"
#include "core/runtime/blocking.h"
#include "core/version.h"
#include "log/log.h"
#include "net/url_parts.h"
#include "state/app_state.h"
#include "update/minisign.h"
#include "update/package_unpack.h"
#include "update/start_trial.h"
#include "update/update_check.h"

namespace orvane::app::ipc {

namespace update_commands {

constexpr std::string_view kNothingToInstall = "没有待安装的更新";
constexpr std::string_view kInstallFailed = "下载更新失败，请检查网络后重试";

using startup::PendingUpdate;

// Put back after a failed install, unless a later check has placed another.
void put_back(PendingUpdate& pending, update::Release release) {
  std::lock_guard lock(pending.mutex);
  if (!pending.release) pending.release = std::move(release);
}

void replace(PendingUpdate& pending, std::optional<update::Release> release) {
  std::lock_guard lock(pending.mutex);
  pending.release = std::move(release);
}

orvane::json::Value update_info(const update::Release& release) {
  orvane::json::Value info = orvane::json::Value::object();
  info["version"] = update::to_string(release.version);
  const auto date = update::format_update_date(release.pub_date);
  info["date"] = date ? orvane::json::Value(*date) : orvane::json::Value(nullptr);
  info["body"] = release.notes ? orvane::json::Value(*release.notes) : orvane::json::Value(nullptr);
  return info;
}

// Unpacked beside the running version, checked against the offered one,
// put on trial: only then is the process handed over. It becomes current
// once it has started.
Result<update::ProcessReplacement> unpack_and_stage(const std::filesystem::path& package,
                                                     const update::InstallLayout& layout, const update::Release& release,
                                                     const std::string& public_key) {
  std::ifstream file(package, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (auto verified = update::verify_minisign(public_key, release.signature, bytes); !verified) {
    return fail("signature verification failed: " + verified.error());
  }
  const std::string version = update::to_string(release.version);
  if (auto unpacked = update::unpack_release(package, layout, version); !unpacked) return fail(unpacked.error());
  if (auto staged = update::begin_start_trial(layout, version); !staged) return fail(staged.error());
  return update::ProcessReplacement{layout, version};
}

// Where the running build is installed, when it was installed from a release
// package: a developer build or a distribution's package cannot replace itself.
boost::asio::awaitable<Result<update::InstallLayout>> locate_install(const update::UpdateService& service) {
  auto locate = [executable = service.executable] { return update::running_install_layout(executable); };
  co_return co_await core::runtime::spawn_blocking(std::move(locate));
}

boost::asio::awaitable<Result<update::ProcessReplacement>> install(AppHandle& app, update::UpdateService service,
                                                                  update::Release release) {
  auto layout = co_await locate_install(service);
  if (!layout) co_return fail("this build is not installed in place: " + layout.error());
  const std::filesystem::path staging_dir = layout->root / ".download";
  std::error_code error;
  std::filesystem::create_directories(staging_dir, error);
  std::filesystem::permissions(staging_dir, std::filesystem::perms::owner_all, error);
  const std::filesystem::path package = staging_dir / ("orvane-" + update::to_string(release.version) + ".tar.gz");
  auto progress = [&app](std::uint64_t chunk, std::optional<std::uint64_t> length) {
    orvane::json::Value payload = orvane::json::Value::object();
    payload["chunkLength"] = chunk;
    payload["contentLength"] = length ? orvane::json::Value(*length) : orvane::json::Value(nullptr);
    (void)core::emit_event_json(app.events, "update-download-progress", payload);
  };
  auto downloaded = co_await update::download_package(service, release.url, package, std::move(progress));
  if (!downloaded) {
    std::filesystem::remove(package, error);
    co_return fail(std::move(downloaded.error()));
  }
  auto finish = [&package, &layout, &release, &service] {
    auto staged = unpack_and_stage(package, *layout, release, service.public_key);
    std::error_code ignored;
    std::filesystem::remove(package, ignored);
    return staged;
  };
  co_return co_await core::runtime::spawn_blocking(std::move(finish));
}

}  // namespace update_commands

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

Task<Answer<UpdateInfo>> check_for_update(CommandCall call) {
  using namespace update_commands;
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto pending = call.managed(&ManagedStates::pending_update, "pending");
  if (!pending) co_return fail(pending.error());
  const std::optional<bool> test_plan = (*state)->config->with([](const config::AppConfig& config) { return config.test_plan; });
  const std::string channel(shell::update_channel(test_plan, kAppVersion));
  const update::UpdateService service = update::update_service();
  std::string endpoint = update::update_endpoint(service, channel);
  if (auto parsed = net::parse_url_parts(endpoint); !parsed) {
    log::warn(kLogTarget, "[Updater] Failed to parse update URL: {}", parsed.error());
    co_return fail(std::string("检查更新失败"));
  }
  log::info(kLogTarget, "[Updater] Checking for updates: channel={}, endpoint={}", channel, endpoint);
  if (auto https = update::require_https(endpoint); !https) {
    log::warn(kLogTarget, "[Updater] Failed to build updater: {}", https.error());
    co_return fail(std::string("检查更新失败，请稍后重试"));
  }
  // Offering a build that cannot replace itself a release would only end in a failed install.
  if (auto layout = co_await locate_install(service); !layout) {
    log::info(kLogTarget, "[Updater] No update is offered: this build is not installed in place: {}", layout.error());
    replace(**pending, std::nullopt);
    co_return orvane::json::Value(nullptr);
  }
  auto running = update::parse_semver(kAppVersion);
  auto found = co_await update::fetch_release(service, std::move(endpoint), std::move(*running));
  if (!found) {
    log::warn(kLogTarget, "[Updater] Update check network error: {}", found.error());
    co_return fail(std::string("检查更新失败，请检查网络后重试"));
  }
  if (!*found) {
    log::info(kLogTarget, "[Updater] Already on the latest version");
    replace(**pending, std::nullopt);
    co_return orvane::json::Value(nullptr);
  }
  orvane::json::Value info = update_info(**found);
  log::info(kLogTarget, "[Updater] New version found: {}", update::to_string((*found)->version));
  replace(**pending, std::move(*found));
  co_return info;
}

Task<bool> can_update_in_place(CommandCall) {
  using namespace update_commands;
  const update::UpdateService service = update::update_service();
  auto layout = co_await locate_install(service);
  co_return layout.has_value();
}

Task<void> download_and_install_update(CommandCall call) {
  using namespace update_commands;
  auto pending = call.managed(&ManagedStates::pending_update, "pending");
  if (!pending) co_return fail(pending.error());
  std::optional<update::Release> release;
  {
    std::lock_guard lock((*pending)->mutex);
    release = std::exchange((*pending)->release, std::nullopt);
  }
  if (!release) co_return fail(std::string(kNothingToInstall));
  log::info(kLogTarget, "[Updater] Starting update download: v{}", update::to_string(release->version));
  AppHandle& app = call.app();
  auto installed = co_await install(app, update::update_service(), *release);
  if (!installed) {
    log::warn(kLogTarget, "[Updater] Failed to download update: {}", installed.error());
    put_back(**pending, std::move(*release));
    co_return fail(std::string(kInstallFailed));
  }
  log::info(kLogTarget, "[Updater] v{} installed; restarting into it", installed->version);
  app.replace_process(std::move(*installed));
  co_return Result<void>();
}

#pragma GCC diagnostic pop

boundary::Shape update_info_shape() {
  using boundary::or_null;
  using boundary::shape;
  return or_null(boundary::object(
      {{"version", shape<std::string>()}, {"date", or_null(shape<std::string>())}, {"body", or_null(shape<std::string>())}}));
}

}  // namespace orvane::app::ipc
