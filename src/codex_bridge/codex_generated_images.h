#pragma once
// Images Codex generated during a turn: found in the turn's notifications
// (or, failing that, as the newest file of the thread's folder), checked
// against the trusted folders and the size limit, copied into
// <config>/tmp/codex-generated-images for the history, and, when the turn
// has nothing else to say, the newest one delivered through the clipboard
// tool. Only a validated copy ever reaches the clipboard. Runs on the turn
// loop's task; file work goes to the blocking pool.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codex_bridge/codex_run_state.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::agent::codex {

inline constexpr std::uint64_t kLargestGeneratedImage = 26'214'400;
inline constexpr std::size_t kRecentGeneratedImages = 5;
inline constexpr std::string_view kGeneratedImageClipboardCallId = "codex-generated-image-clipboard";

using ImagePaths = std::vector<std::filesystem::path>;

// png, jpg, jpeg or webp, in any ASCII case.
bool has_generated_image_extension(const std::filesystem::path& path);
void push_unique_path(ImagePaths& paths, const std::filesystem::path& path);
// Every string in `value` that names an image inside a "generated_images" folder.
void collect_generated_image_paths(const json::Value& value, ImagePaths& paths);
// <config>/codex/managed-home, $CODEX_HOME and $HOME/.codex, each with "generated_images".
ImagePaths generated_image_roots(const std::filesystem::path& config_dir);
// The newest image file in the thread's folder under the roots. Blocking.
std::optional<std::filesystem::path> find_thread_generated_image(std::string_view thread_id,
                                                                 const std::filesystem::path& config_dir);
// The usable images named last, at most five, in list order. Blocking.
ImagePaths select_recent_images(const ImagePaths& paths);
// Whether `path` (canonical) lies in a root that is a real folder. Blocking.
bool is_within_trusted_dir(const ImagePaths& roots, const std::filesystem::path& path);

// The canonical path, or why the file is refused. Blocking.
Result<std::filesystem::path> validate_generated_image(const std::filesystem::path& config_dir,
                                                       const std::filesystem::path& path);
boost::asio::awaitable<Result<std::filesystem::path>> copy_generated_image_to_app_tmp(std::filesystem::path config_dir,
                                                                                      std::filesystem::path path);
Result<GeneratedImageInfo> read_generated_image_info(const std::filesystem::path& path, bool copied_to_clipboard);
boost::asio::awaitable<Result<GeneratedImageInfo>> retain_generated_image_for_history(std::filesystem::path config_dir,
                                                                                      std::filesystem::path path);

struct DeliveredImage {
  std::string text;
  RespondOutputMode output_mode = RespondOutputMode::notify;
  std::optional<GeneratedImageInfo> record;  // the copy's history record, when it could be read
};

// Puts a validated copy of `newest` on the clipboard through the run's clipboard tool.
boost::asio::awaitable<DeliveredImage> deliver_generated_image(CodexRunState& state, std::filesystem::path newest);

}  // namespace orvane::agent::codex
