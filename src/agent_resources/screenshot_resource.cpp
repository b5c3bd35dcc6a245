/*
 * Answers a request for a screenshot, from an image the run has already started to take or else
 * from a live capture. The user's permission is tested first, then the run's own task is awaited,
 * and only if that yields nothing is the capture service used. Both ways end in
 * screenshot_tool_result, so the caller gets the same form of answer whichever one supplied the
 * image.
 */
#include "agent_resources/screenshot_resource.h"

#include <fmt/format.h>

#include <utility>

#include "agent_records/log_target.h"
#include "agent/screenshot_slot.h"
#include "core/runtime/task_waits.h"
#include "log/log.h"
#include "screenshot/agent_screenshot.h"

namespace orvane::agent {

namespace screenshot_resource {

constexpr std::string_view kDisabled =
    "Screenshot is disabled by the user (设置→权限→「用于zov」开关已关闭). Do not retry; proceed without visual context.";

// An aborted task gets a fixed text; other failures bring their own message.
std::string join_failure_text(const core::runtime::JoinError& error) {
  return error.kind == core::runtime::JoinError::Kind::aborted ? std::string("task was cancelled") : error.message;
}

// The payload of the run's own screenshot task, or none when it gave nothing usable.
boost::asio::awaitable<std::optional<screenshot::ScreenshotPayload>> take_run_screenshot(ToolContext& context) {
  // No slot and no task are ordinary cases and pass without a log line. A task that was started
  // but failed is logged, and the caller then goes on to a live capture.
  if (!context.screenshot_slot) co_return std::nullopt;
  std::optional<ScreenshotTask> task = context.screenshot_slot->take();
  if (!task) co_return std::nullopt;
  auto joined = co_await core::runtime::join_async(std::move(*task));
  if (!joined) {
    log::warn(kLogTarget, "[Agent] Prefetch screenshot task join failed: {}", join_failure_text(joined.error()));
    co_return std::nullopt;
  }
  // Two results are nested here: the outer one says whether the task could be joined, the inner
  // one whether its capture worked. Only after both checks is **joined a payload.
  if (!*joined) {
    log::warn(kLogTarget, "[Agent] Prefetch screenshot failed, falling back to live capture: {}", joined->error());
    co_return std::nullopt;
  }
  // Its saved file stays: the result names it.
  co_return screenshot::retain_managed_screenshot(std::move(**joined));
}

}  // namespace screenshot_resource

ToolResult screenshot_tool_result(const screenshot::ScreenshotPayload& payload) {
  // Ends with its own line break, so without a saved file the note follows directly and no blank
  // line is left.
  const std::string saved = payload.saved_path ? fmt::format("Saved to {}\n", *payload.saved_path) : std::string();
  json::Value image = {{"image_base64", payload.data},
                       {"mime", "image/jpeg"},
                       {"capture_scope", payload.source == screenshot::ScreenshotSource::screen ? "screen" : "focused_window"}};
  // Without a saved file the key is missing altogether, not null.
  if (payload.saved_path) image["screenshot_path"] = *payload.saved_path;
  // The size given is that of the base64 text, not of the JPEG: 3,000 image bytes are reported as
  // 4,000.
  return {.title = "screenshot",
          .output = fmt::format("Screenshot captured successfully.\nImage data: [base64 JPEG, {} bytes]\n{}Note: The image has "
                                "been captured and is available for vision analysis.",
                                payload.data.size(), saved),
          .preview = "Screenshot captured",
          .data = std::move(image)};
}

// The arguments are taken by value because a coroutine keeps its own copies across each co_await,
// while references could outlive what they point to.
ToolExecution read_screenshot_resource(ScreenshotServices services, std::shared_ptr<ToolContext> context) {
  using namespace screenshot_resource;
  // Tested before the slot is touched, so an image already taken is not handed out either. The
  // refusal is a normal result, not an error, and its text tells the model to carry on.
  if (!context->screenshot_allowed) {
    co_return ToolResult{.title = "screenshot", .output = std::string(kDisabled), .preview = "screenshot disabled by user"};
  }
  if (auto prefetched = co_await take_run_screenshot(*context)) co_return screenshot_tool_result(*prefetched);
  // Comes after the prefetched image on purpose: that one can be returned even where no capture
  // service exists.
  if (!services.capture) co_return std::unexpected(std::string("Screenshot failed: screen capture is not available"));
  // Asked for only when a live capture is needed; without a provider the capture gets no focus
  // information.
  std::optional<input::FocusInfo> focus = services.last_focus_info ? services.last_focus_info() : std::nullopt;
  // The 1,800 ms limit, the fallback to the screen and the owner-only save are the capture's own.
  auto shot = co_await screenshot::capture_agent_screenshot(*services.capture, context->data_dir, std::move(focus));
  if (!shot) co_return std::unexpected(std::move(shot.error()));
  co_return screenshot_tool_result({.data = std::move(shot->jpeg_base64),
                                    .saved_path = std::move(shot->saved_path),
                                    .source = shot->full_screen ? screenshot::ScreenshotSource::screen
                                                                : screenshot::ScreenshotSource::focused_window});
}

}  // namespace orvane::agent
