#include "agent/screenshot_slot.h"

#include "screenshot/agent_screenshot.h"

namespace orvane::agent {

ScreenshotTask spawn_agent_screenshot_task(core::runtime::Runtime& runtime,
                                           std::shared_ptr<screenshot::CaptureFacility> facility,
                                           std::filesystem::path config_dir, std::optional<input::FocusInfo> focus) {
  return runtime.spawn(screenshot::screenshot_prefetch_task(std::move(facility), std::move(config_dir), std::move(focus)));
}

}  // namespace orvane::agent
