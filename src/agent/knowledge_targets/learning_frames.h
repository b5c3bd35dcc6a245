#pragma once
// The screenshots a Total Recall learning run looks at, labelled for the
// model with the event they belong to. Pure.
#include <cstdint>
#include <string>
#include <vector>

#include "total_recall/capture_trigger.h"

namespace orvane::agent {

// One loaded frame: its event and the screenshot read as Base64.
struct LearningFrame {
  std::string event_id;
  std::int64_t timestamp_ms = 0;
  total_recall::CaptureTrigger trigger = total_recall::CaptureTrigger::manual;
  std::string capture_role;
  std::string screenshot_path;  // as the event stores it
  std::string image_base64;
};

struct LearningImageInput {
  std::string image;  // Base64
  std::string label;
  std::string path;
  bool operator==(const LearningImageInput&) const = default;
};

std::vector<LearningImageInput> learning_frame_images(const std::vector<LearningFrame>& frames);

}  // namespace orvane::agent
