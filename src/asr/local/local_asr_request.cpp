#include "asr/local/local_asr_request.h"

#include <utility>

namespace orvane::asr::local {

LocalAsrRequest new_local_asr_request(std::optional<std::string> language, std::string model_id) {
  LocalAsrRequest request;
  request.provider = "local";
  request.mode = "local-onnx";
  request.language = std::move(language);
  request.model = std::move(model_id);
  request.intra_threads = 4;
  request.input_rate = 48000;
  request.use_gpu = true;
  return request;
}

std::string model_id_of(const LocalAsrRequest& request) { return request.model.value_or(kDefaultModelType); }

}  // namespace orvane::asr::local
