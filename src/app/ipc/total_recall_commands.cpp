#include "app/ipc/total_recall_commands.h"

#include "app/log_target.h"
#include "app/total_recall/total_recall_system.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "log/log.h"
#include "total_recall/app_catalog.h"
#include "total_recall/app_icon.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall/event_stats.h"
#include "total_recall/event_store.h"
#include "total_recall/learning/learning_detail.h"
#include "total_recall_learning_run/episode_learning.h"
#include "total_recall_learning_run/learning_run.h"
#include "total_recall/store_paths.h"
#include "total_recall/store_root.h"

namespace orvane::app::ipc {

namespace fs = std::filesystem;

namespace total_recall_commands {

constexpr std::size_t kDefaultListLimit = 200;
constexpr const char* kEpisodeNotFound = "未找到这段全面回忆";

// Runs work(config_dir) on the blocking pool; the directory's error is the
// answer when it cannot be had. Callers name `work` before awaiting: g++ 12
// mishandles a lambda temporary that owns memory inside a co_await
// expression (the call crashed).
template <class Work>
auto in_config_dir(Work work) {
  return core::runtime::spawn_blocking([work = std::move(work)]() -> decltype(work(fs::path())) {
    auto config_dir = core::app_config_dir();
    if (!config_dir) return fail(config_dir.error());
    return work(*config_dir);
  });
}

// The record's own text, so its keys reach the page in their declared order.
template <class T>
Result<Answer<T>> as_record_text(Result<T> value) {
  if (!value) return fail(value.error());
  return platform::CommandOutput::json_text(json::write_compact(*value));
}

Result<total_recall::TotalRecallEpisode> find_episode(const fs::path& config_dir, std::string_view episode_id) {
  auto episode = total_recall::load_episode_with_events(config_dir, episode_id);
  if (!episode) return fail(episode.error());
  if (!*episode) return fail(kEpisodeNotFound);
  return std::move(**episode);
}

std::size_t list_limit(const TotalRecallListArgs& args) { return args.limit.value_or(kDefaultListLimit); }

}  // namespace total_recall_commands

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

Task<Answer<total_recall::TotalRecallStats>> get_total_recall_stats(CommandCall) {
  auto work = [](const fs::path& dir) -> Result<total_recall::TotalRecallStats> {
    return total_recall::compute_total_recall_stats(dir);
  };
  co_return total_recall_commands::as_record_text(co_await total_recall_commands::in_config_dir(std::move(work)));
}

Task<Answer<std::vector<total_recall::TotalRecallEvent>>> list_total_recall_events(CommandCall,
                                                                                 TotalRecallListArgs args) {
  auto work = [limit = total_recall_commands::list_limit(args)](const fs::path& dir) {
    return total_recall::load_total_recall_events(dir, limit);
  };
  co_return total_recall_commands::as_record_text(co_await total_recall_commands::in_config_dir(std::move(work)));
}

Task<Answer<Bytes>> get_total_recall_image(CommandCall, TotalRecallImageArgs args) {
  auto work = [path = std::move(args.path)](const fs::path& dir) {
    return total_recall::read_total_recall_file(dir, path);
  };
  auto bytes = co_await total_recall_commands::in_config_dir(std::move(work));
  if (!bytes) co_return fail(bytes.error());
  co_return bytes_answer(std::move(*bytes));
}

// Deleting a store of screenshots can take a while, so it runs on the
// blocking pool rather than on the main thread. Running learning runs are
// cancelled and waited for first, so none writes into the cleared store.
// Automatic learning then forgets the segments of the events that are gone.
Task<void> clear_total_recall_events(CommandCall call) {
  auto system = call.app().states.total_recall.get();
  if (!system) {
    auto work = [](const fs::path& dir) -> Result<void> {
      return total_recall::remove_total_recall_root(total_recall::total_recall_root(dir));
    };
    co_return co_await total_recall_commands::in_config_dir(std::move(work));
  }
  auto cleared = co_await total_recall::learning_run::clear_total_recall_store(*system->learning(),
                                                                              std::chrono::seconds(10));
  if (!cleared) co_return cleared;
  system->reset_learning_segments();
  co_return cleared;
}

Task<std::uint64_t> delete_total_recall_segment(CommandCall, TotalRecallSegmentArgs args) {
  auto work = [args = std::move(args)](const fs::path& dir) {
    return total_recall::delete_total_recall_events(dir, args.event_ids, args.segment_id);
  };
  co_return co_await total_recall_commands::in_config_dir(std::move(work));
}

Task<Answer<std::vector<total_recall::TotalRecallEpisode>>> list_total_recall_episodes(CommandCall,
                                                                                     TotalRecallListArgs args) {
  auto work = [limit = total_recall_commands::list_limit(args)](const fs::path& dir) {
    return total_recall::list_episode_summaries(dir, limit);
  };
  co_return total_recall_commands::as_record_text(co_await total_recall_commands::in_config_dir(std::move(work)));
}

Task<Answer<total_recall::TotalRecallEpisode>> get_total_recall_episode(CommandCall, TotalRecallEpisodeArgs args) {
  auto work = [id = std::move(args.episode_id)](const fs::path& dir) {
    return total_recall_commands::find_episode(dir, id);
  };
  co_return total_recall_commands::as_record_text(co_await total_recall_commands::in_config_dir(std::move(work)));
}

Task<std::uint64_t> delete_total_recall_episode(CommandCall, TotalRecallEpisodeArgs args) {
  auto work = [id = std::move(args.episode_id)](const fs::path& dir) -> Result<std::uint64_t> {
    auto episode = total_recall::load_episode_with_events(dir, id);
    if (!episode) return fail(episode.error());
    if (!*episode) return 0;
    auto removed = total_recall::delete_total_recall_events(dir, (*episode)->event_ids, (*episode)->id);
    if (!removed) return removed;
    if (auto gone = total_recall::remove_episode_from_store(dir, (*episode)->id); !gone) return fail(gone.error());
    return removed;
  };
  co_return co_await total_recall_commands::in_config_dir(std::move(work));
}

Task<Answer<total_recall::learning::TotalRecallLearningDetail>> get_total_recall_learning_detail(
    CommandCall, TotalRecallSegmentDetailArgs args) {
  total_recall::learning::ReadEpisodeArgs segment{std::move(args.segment_id), args.start_ms, args.end_ms,
                                                  std::move(args.event_ids)};
  auto work = [segment = std::move(segment)](const fs::path& dir) {
    return total_recall::learning::build_learning_detail(dir, segment);
  };
  co_return total_recall_commands::as_record_text(co_await total_recall_commands::in_config_dir(std::move(work)));
}

Task<Answer<total_recall::learning::TotalRecallLearningDetail>> get_total_recall_episode_learning_detail(
    CommandCall, TotalRecallEpisodeArgs args) {
  auto work = [id = std::move(args.episode_id)](
                  const fs::path& dir) -> Result<total_recall::learning::TotalRecallLearningDetail> {
    auto episode = total_recall_commands::find_episode(dir, id);
    if (!episode) return fail(episode.error());
    return total_recall::learning::build_learning_detail(
        dir, {std::move(episode->id), episode->start_ms, episode->end_ms, std::move(episode->event_ids)});
  };
  co_return total_recall_commands::as_record_text(co_await total_recall_commands::in_config_dir(std::move(work)));
}

#pragma GCC diagnostic pop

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

namespace total_recall_learning_commands {

using total_recall::learning_run::LearningRunServices;

// The learning services stay alive for the whole run, whatever shutdown does meanwhile.
Result<std::shared_ptr<LearningRunServices>> learning_services(const CommandCall& call) {
  auto system = call.app().states.total_recall.get();
  if (!system) return fail("Total Recall learning is not set up yet");
  return system->learning();
}

}  // namespace total_recall_learning_commands

Task<Answer<total_recall::learning::TotalRecallLearningDetail>> run_total_recall_learning(
    CommandCall call, TotalRecallLearningArgs args) {
  auto services = total_recall_learning_commands::learning_services(call);
  if (!services) co_return fail(services.error());
  total_recall::learning::ReadEpisodeArgs segment{std::move(args.segment_id), args.start_ms, args.end_ms,
                                                  std::move(args.event_ids)};
  auto detail = co_await total_recall::learning_run::run_total_recall_direct_learning(**services, std::move(segment),
                                                                                     args.retry.value_or(false));
  co_return total_recall_commands::as_record_text(std::move(detail));
}

Task<Answer<total_recall::learning::TotalRecallLearningDetail>> run_total_recall_episode_learning(
    CommandCall call, TotalRecallEpisodeLearningArgs args) {
  auto services = total_recall_learning_commands::learning_services(call);
  if (!services) co_return fail(services.error());
  auto detail = co_await total_recall::learning_run::run_total_recall_episode_learning(
      **services, std::move(args.episode_id), args.retry.value_or(false));
  co_return total_recall_commands::as_record_text(std::move(detail));
}

}  // namespace orvane::app::ipc
