#pragma once
// The voice assistant's screenshot: the focused window within 1.8 s, else
// the monitor under the cursor, with a copy kept in the configuration folder
// ("screenshots/agent_<ms>_<uuid group>.jpg", owner-only) that the agent
// deletes again when nobody uses it. Also the body of the prefetch task
// started with a recording.
#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
#include "input/focus_info.h"
#include "screenshot/capture_facility.h"
#include "screenshot/managed_screenshot.h"

namespace orvane::screenshot {

struct AgentScreenshot {
  std::filesystem::path base_dir{};       // `saved_path` is relative to it
  std::string jpeg_base64{};
  std::optional<std::string> saved_path{};  // none when the copy could not be written
  bool full_screen = false;  // the monitor under the cursor rather than the focused window
};

boost::asio::awaitable<Result<AgentScreenshot>> capture_agent_screenshot(CaptureFacility& facility,
                                                                         std::filesystem::path base_dir,
                                                                         std::optional<input::FocusInfo> target);

// The screenshot in the managed form that deletes its unclaimed copy.
ManagedScreenshot managed_agent_screenshot(AgentScreenshot shot);

// What the recording-start prefetch (and a run without one) spawns:
// capture_agent_screenshot with the focus the recording started with. The
// task may outlive its spawner's interest, so it shares the facility.
boost::asio::awaitable<Result<ManagedScreenshot>> screenshot_prefetch_task(std::shared_ptr<CaptureFacility> facility,
                                                                           std::filesystem::path config_dir,
                                                                           std::optional<input::FocusInfo> focus);

}  // namespace orvane::screenshot
