#include "total_recall/store_paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <system_error>

#include "core/atomic_file.h"
#include "core/read_file.h"
#include "core/system_error.h"
#include "total_recall/store_root.h"

namespace orvane::total_recall {

namespace fs = std::filesystem;

namespace store_paths {

// Whether `path` begins with every component of `root`.
bool starts_with_components(const fs::path& path, const fs::path& root) {
  auto [root_end, path_at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return root_end == root.end();
}

bool has_parent_step(const fs::path& path) {
  return std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

std::optional<std::chrono::year_month_day> local_date(std::time_t seconds) {
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  const long long year = local.tm_year + 1900LL;
  if (year < static_cast<int>(std::chrono::year::min()) || year > static_cast<int>(std::chrono::year::max())) {
    return std::nullopt;
  }
  return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                     std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                     std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

// The stored path joined to the configuration directory, leading "/" dropped.
fs::path joined_stored_path(const fs::path& config_dir, std::string_view relative) {
  const std::size_t first_kept = relative.find_first_not_of('/');
  return config_dir / relative.substr(std::min(first_kept, relative.size()));
}

// Whether `folder` lies in one of the picture folders of the root.
bool in_picture_folder(const fs::path& folder, const fs::path& root) {
  return starts_with_components(folder, root / "assets") || starts_with_components(folder, root / "thumbs");
}

}  // namespace store_paths

fs::path total_recall_events_dir(const fs::path& config_dir) { return total_recall_root(config_dir) / "events"; }

std::chrono::year_month_day total_recall_local_day(std::int64_t timestamp_ms) {
  // Floor division, so that a moment before the epoch falls on its own day.
  const std::int64_t seconds = timestamp_ms / 1000 - (timestamp_ms % 1000 < 0 ? 1 : 0);
  if (auto day = store_paths::local_date(static_cast<std::time_t>(seconds))) return *day;
  return store_paths::local_date(std::time(nullptr)).value_or(std::chrono::year_month_day{});
}

std::string format_day_key(std::chrono::year_month_day day) {
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                     static_cast<unsigned>(day.day()));
}

std::string total_recall_day_key(std::int64_t timestamp_ms) { return format_day_key(total_recall_local_day(timestamp_ms)); }

fs::path event_day_file_path(const fs::path& config_dir, std::int64_t timestamp_ms) {
  return total_recall_events_dir(config_dir) / (total_recall_day_key(timestamp_ms) + ".jsonl");
}

fs::path skip_stats_file_path(const fs::path& config_dir, std::string_view day_key) {
  return total_recall_root(config_dir) / "skip-stats" / (std::string(day_key) + ".json");
}

Result<fs::path> resolve_total_recall_path(const fs::path& config_dir, std::string_view relative) {
  const fs::path joined = store_paths::joined_stored_path(config_dir, relative);
  const fs::path root = total_recall_root(config_dir);
  if (!store_paths::starts_with_components(joined, root) || store_paths::has_parent_step(joined)) {
    return fail(kInvalidTotalRecallPath);
  }
  // A link below the root must not lead anywhere else.
  if (!resolves_within(joined, root)) return fail(kInvalidTotalRecallPath);
  return joined;
}

bool resolves_within(const fs::path& path, const fs::path& root) {
  std::error_code error;
  const fs::path real_root = fs::weakly_canonical(root, error);
  if (error) return false;
  const fs::path real_path = fs::weakly_canonical(path, error);
  return !error && store_paths::starts_with_components(real_path, real_root);
}

Result<std::string> read_total_recall_file(const fs::path& config_dir, std::string_view relative) {
  auto path = resolve_total_recall_path(config_dir, relative);
  if (!path) return std::unexpected(std::move(path.error()));
  auto bytes = core::read_file_bytes(*path);
  if (!bytes) return fail(core::system_error_text(bytes.error()));
  return std::move(*bytes);
}

bool total_recall_file_exists(const fs::path& config_dir, std::string_view relative) {
  const auto path = resolve_total_recall_path(config_dir, relative);
  std::error_code error;
  return path && fs::is_regular_file(*path, error);
}

Result<void> remove_total_recall_file(const fs::path& config_dir, std::string_view relative) {
  const auto path = resolve_total_recall_path(config_dir, relative);
  if (!path) return std::unexpected(path.error());
  std::error_code error;
  fs::remove(*path, error);
  if (error && error != std::errc::no_such_file_or_directory) return fail(core::system_error_text(error));
  return {};
}

Result<bool> remove_event_picture(const fs::path& config_dir, std::string_view relative) {
  const fs::path joined = store_paths::joined_stored_path(config_dir, relative);
  const fs::path root = total_recall_root(config_dir);
  if (store_paths::has_parent_step(joined) || !joined.has_filename() ||
      !store_paths::in_picture_folder(joined.parent_path(), root)) {
    return false;
  }
  std::error_code error;
  const fs::path real_root = fs::weakly_canonical(root, error);
  if (error) return false;
  const fs::path folder = fs::weakly_canonical(joined.parent_path(), error);
  if (error || !store_paths::in_picture_folder(folder, real_root)) return false;
  // The entry itself goes, never what a link there points at.
  const fs::path path = folder / joined.filename();
  const fs::file_status status = fs::symlink_status(path, error);
  if (fs::is_directory(status)) return false;
  if (!error && fs::exists(status) && !fs::remove(path, error) && error) return fail(core::system_error_text(error));
  if (fs::is_directory(fs::symlink_status(folder, error))) core::remove_stale_temp_files(folder, joined.stem().string());
  return true;
}

}  // namespace orvane::total_recall
