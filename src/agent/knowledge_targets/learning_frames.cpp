#include "agent/knowledge_targets/learning_frames.h"

#include <fmt/format.h>

namespace orvane::agent {

std::vector<LearningImageInput> learning_frame_images(const std::vector<LearningFrame>& frames) {
  std::vector<LearningImageInput> images;
  for (const LearningFrame& frame : frames) {
    images.push_back({frame.image_base64,
                      fmt::format("全面回忆证据：event_id={} trigger={} time_ms={} role={}", frame.event_id,
                                  total_recall::capture_trigger_name(frame.trigger), frame.timestamp_ms,
                                  frame.capture_role),
                      frame.screenshot_path});
  }
  return images;
}

}  // namespace orvane::agent
