#pragma once
// Progress of the local speech-model download, shared by the model manager
// and the download-state query. Its JSON keys are the member names.
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::state {

struct ModelDownloadState {
  std::string stage = "idle";
  std::optional<std::string> model_type;
  std::optional<std::string> message;
  std::optional<std::string> last_error;
  float progress = 0.0f;  // percent, 0 to 100
  bool in_progress = false;

  bool operator==(const ModelDownloadState&) const = default;
};

}  // namespace orvane::state
