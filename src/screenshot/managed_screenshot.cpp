#include "screenshot/managed_screenshot.h"

#include <system_error>

#include <fmt/format.h>

#include "core/runtime/rule_breaks.h"
#include "log/log.h"
#include "screenshot/log_target.h"

namespace orvane::screenshot {

ManagedScreenshot::ManagedScreenshot(std::filesystem::path config_dir, ScreenshotPayload payload)
    : config_dir_(std::move(config_dir)), payload_(std::move(payload)) {}

ManagedScreenshot::ManagedScreenshot(ManagedScreenshot&& other) noexcept
    : config_dir_(std::move(other.config_dir_)), payload_(std::move(other.payload_)), claimed_(other.claimed_) {
  other.payload_.reset();
  other.claimed_ = true;
}

ManagedScreenshot::~ManagedScreenshot() {
  if (!claimed_) remove_unclaimed_prefetched_screenshot();
}

ScreenshotPayload ManagedScreenshot::take(std::string_view use) {
  claimed_ = true;
  if (!payload_) {
    core::runtime::report_thread_rule_break(fmt::format("managed screenshot payload must exist before {}", use));
    return {};
  }
  ScreenshotPayload payload = std::move(*payload_);
  payload_.reset();
  return payload;
}

// Only "screenshots/agent_…": the copies the agent's prefetch saved.
void ManagedScreenshot::remove_unclaimed_prefetched_screenshot() const {
  if (!payload_ || !payload_->saved_path) return;
  const std::filesystem::path relative(*payload_->saved_path);
  auto part = relative.begin();
  if (part == relative.end() || *part != "screenshots") return;
  if (++part == relative.end() || !part->string().starts_with("agent_") || std::next(part) != relative.end()) return;
  std::error_code error;
  if (std::filesystem::remove(config_dir_ / relative, error)) {
    log::debug(kLogTarget, "[Agent] Removed unclaimed prefetched screenshot");
  } else if (error && error != std::errc::no_such_file_or_directory) {
    log::warn(kLogTarget, "[Agent] Failed to remove unclaimed prefetched screenshot: {}", error.message());
  }
}

ScreenshotPayload consume_managed_screenshot(ManagedScreenshot slot) {
  slot.remove_unclaimed_prefetched_screenshot();
  ScreenshotPayload payload = slot.take("consumption");
  payload.saved_path.reset();
  return payload;
}

ScreenshotPayload retain_managed_screenshot(ManagedScreenshot slot) { return slot.take("retention"); }

}  // namespace orvane::screenshot
