#pragma once
// read_file's "screenshot": the run's screenshot task when it has one, else a
// live capture (the focused window within 1.8 s, then the whole screen) saved
// under the data folder. The image travels in the result's data, where the
// loop and the Codex bridge pick it up; the text only describes it.
#include <functional>
#include <memory>
#include <optional>

#include "agent_tools/agent_tool.h"
#include "input/focus_info.h"
#include "screenshot/capture_facility.h"
#include "screenshot/managed_screenshot.h"

namespace orvane::agent {

struct ScreenshotServices {
  std::shared_ptr<screenshot::CaptureFacility> capture{};
  std::function<std::optional<input::FocusInfo>()> last_focus_info{};  // the focus at the last trigger
};

ToolExecution read_screenshot_resource(ScreenshotServices services, std::shared_ptr<ToolContext> context);

// The captured row: the text with its stated base64 length (and "Saved to"
// when the copy was written), and the image object.
ToolResult screenshot_tool_result(const screenshot::ScreenshotPayload& payload);

}  // namespace orvane::agent
