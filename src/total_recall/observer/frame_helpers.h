#pragma once
// The small decisions and formats of the frame capture: the key that names a
// window, a frame's id, writing a picture with its folders, the statistics
// event, and the tests for a black frame and for a messenger's screenshot
// tool covering its window.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/events.h"
#include "input/focus_info.h"
#include "screenshot/rgba_image.h"

namespace orvane::total_recall {

// "<app key>:<title>": the bundle id when there is one, else the app name;
// the title, or "wechat-window" when it is absent or blank.
std::string conversation_key(const input::FocusInfo& focus);

// "tr_<ms>_<first group of a random v4 UUID>".
std::string new_event_id(std::int64_t timestamp_ms);

// Creates the missing folders and replaces the file atomically, so that no
// event ever names half a picture. The error text of the first failure.
std::optional<std::string> write_file_creating_dirs(const std::filesystem::path& path, std::string_view bytes);

// Emits "total-recall-updated" with the store's statistics to every window;
// an emission failure is ignored. Blocking file work.
void emit_total_recall_updated(core::EventBus& bus, const std::filesystem::path& config_dir);

struct BlackFrameCheck {
  bool mostly_black = false;
  std::size_t samples = 0;
};
// About 32 x 32 samples; black when more than 95 % have R + G + B below 15.
// The image holds at least one pixel.
BlackFrameCheck is_mostly_black(const screenshot::RgbaImage& image);

// A WeChat screenshot tool: a window class naming one, or (without a class) a
// title that is the application's own name on a frame of at least 1600 x 900.
// `is_wechat_window` is the capture targets' verdict on the focus.
bool looks_like_screenshot_tool_window(const input::FocusInfo& focus, const screenshot::RgbaImage& image,
                                       bool is_wechat_window);

// `text` without the listed punctuation at either end (colons, commas, full
// stops, semicolons, brackets and quotes, in their ASCII and CJK forms).
std::string_view trim_edge_punctuation(std::string_view text);

}  // namespace orvane::total_recall
