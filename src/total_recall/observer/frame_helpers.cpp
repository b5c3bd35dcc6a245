#include "total_recall/observer/frame_helpers.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "core/system_error.h"
#include "core/text.h"
#include "core/uuid.h"
#include "json/read_write.h"
#include "total_recall/event_json.h"
#include "total_recall/event_stats.h"
#include "total_recall/store_write.h"

namespace orvane::total_recall {

namespace frame_helpers {

constexpr std::array<std::string_view, 17> kScreenshotToolClassTokens = {
    "screenshot", "screen_shot", "screen-shot", "screensnap",   "screen_snap",   "snapshot",
    "capture",    "snipping",    "snip",        "shotwnd",      "screenmask",    "screen_mask",
    "wxscreen",   "weixinscreen", "wechatscreen", "weixincapture", "wechatcapture"};

constexpr std::array<std::string_view, 23> kEdgePunctuation = {
    "\uFF1A", ":", "\uFF0C", ",", "\u3002", "\uFF1B", ";", "\u3001", "\uFF08", "\uFF09", "(", ")",
    "[",      "]", "\u3010", "\u3011", "<", ">", "\u300A", "\u300B", "\"", "'", "`"};

std::string lower_trimmed(std::string_view text) { return core::unicode_lower(core::trim_white_space(text)); }

// The executable's file name without a trailing ".exe", lower-cased.
std::string executable_stem(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = lower_trimmed(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (name.ends_with(".exe")) name.resize(name.size() - 4);
  return name;
}

}  // namespace frame_helpers

std::string conversation_key(const input::FocusInfo& focus) {
  const std::string& app = focus.app_bundle_id ? *focus.app_bundle_id : focus.app_name;
  const bool has_title = focus.window_title && !core::is_blank(*focus.window_title);
  return fmt::format("{}:{}", app, has_title ? *focus.window_title : std::string("wechat-window"));
}

std::string new_event_id(std::int64_t timestamp_ms) {
  const std::string uuid = core::uuid_v4();
  return fmt::format("tr_{}_{}", timestamp_ms, std::string_view(uuid).substr(0, uuid.find('-')));
}

std::optional<std::string> write_file_creating_dirs(const std::filesystem::path& path, std::string_view bytes) {
  if (path.has_parent_path()) {
    if (const std::error_code error = create_store_dirs(path.parent_path())) return core::system_error_text(error);
  }
  if (auto written = replace_store_file(path, bytes); !written) return std::move(written.error());
  return std::nullopt;
}

void emit_total_recall_updated(core::EventBus& bus, const std::filesystem::path& config_dir) {
  const TotalRecallStats stats = compute_total_recall_stats(config_dir);
  (void)bus.emit(std::nullopt, "total-recall-updated",
                 [&]() -> Result<std::string> { return json::write_compact(stats); });
}

BlackFrameCheck is_mostly_black(const screenshot::RgbaImage& image) {
  const std::uint32_t column_step = std::max<std::uint32_t>(image.width / 32, 1);
  const std::uint32_t row_step = std::max<std::uint32_t>(image.height / 32, 1);
  std::size_t samples = 0;
  std::size_t dark = 0;
  for (std::uint32_t y = 0; y < image.height; y += row_step) {
    const std::uint8_t* row = image.pixels.data() + std::size_t{y} * image.width * 4;
    for (std::uint32_t x = 0; x < image.width; x += column_step) {
      const std::uint8_t* pixel = row + std::size_t{x} * 4;
      ++samples;
      if (unsigned{pixel[0]} + pixel[1] + pixel[2] < 15) ++dark;
    }
  }
  // Strictly above 95 %, in integers: dark / samples > 95 / 100.
  return {samples > 0 && dark * 100 > samples * 95, samples};
}

bool looks_like_screenshot_tool_window(const input::FocusInfo& focus, const screenshot::RgbaImage& image,
                                       bool is_wechat_window) {
  if (!is_wechat_window) return false;
  if (focus.window_class && !core::is_blank(*focus.window_class)) {
    const std::string window_class = frame_helpers::lower_trimmed(*focus.window_class);
    return std::any_of(frame_helpers::kScreenshotToolClassTokens.begin(),
                       frame_helpers::kScreenshotToolClassTokens.end(),
                       [&](std::string_view token) { return window_class.find(token) != std::string::npos; });
  }
  const std::string title = focus.window_title ? frame_helpers::lower_trimmed(*focus.window_title) : std::string();
  if (title.empty()) return false;
  const bool is_own_name = title == frame_helpers::lower_trimmed(focus.app_name) ||
                           (focus.app_executable && title == frame_helpers::executable_stem(*focus.app_executable));
  return is_own_name && image.width >= 1600 && image.height >= 900;
}

std::string_view trim_edge_punctuation(std::string_view text) {
  auto strip_one = [&](bool from_start) {
    for (const std::string_view mark : frame_helpers::kEdgePunctuation) {
      if (from_start ? text.starts_with(mark) : text.ends_with(mark)) {
        text = from_start ? text.substr(mark.size()) : text.substr(0, text.size() - mark.size());
        return true;
      }
    }
    return false;
  };
  while (strip_one(true)) {
  }
  while (strip_one(false)) {
  }
  return text;
}

}  // namespace orvane::total_recall
